// The media controls press the main window's own controls, by its own state;
// they follow what plays through the layer's play events.
#include "mainwindow/media_control.h"

#include "mainwindow/player_window.h"
#include "resources/ids.h"

namespace
{

std::string NamePart(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TMediaControl::TMediaControl(TPlayerWindow *window)
    : window_(window), main_(window ? window->HWindow : 0)
{
}

TPlayerWindow *TMediaControl::Window() const
{
    return window_ && IsWindow(main_) ? window_ : nullptr;
}

bool TMediaControl::CanPress(int id) const
{
    if (!Window() || !IsWindowEnabled(main_))
        return false;
    const HWND control = GetDlgItem(main_, id);
    return control != 0 && IsWindowEnabled(control);
}

void TMediaControl::Press(int id)
{
    PostMessage(main_, WM_COMMAND, static_cast<WPARAM>(id),
                MAKELPARAM(GetDlgItem(main_, id), BN_CLICKED));
}

void TMediaControl::Play()
{
    if (CanPress(IdPlay))
        Press(IdPlay);
}

void TMediaControl::Pause()
{
    // Pressed while it stops or pauses; a press now would resume.
    if (CanPress(IdStop) && window_->StopArmed)
        Press(IdStop);
}

void TMediaControl::Stop()
{
    Pause();
}

void TMediaControl::PlayPause()
{
    // Playing, the Stop button pauses; paused, it resumes.
    if (now_.status != mpris::PlaybackStatus::Stopped && CanPress(IdStop))
        Press(IdStop);
    else
        Play();
}

void TMediaControl::Step(int delta)
{
    if (!CanPress(IdFileList))
        return;
    TListBox *list = window_->FileList;
    const int count = list->GetCount();
    if (count <= 0)
        return;
    const int current = list->GetSelIndex();
    const int target = current < 0 ? (delta > 0 ? 0 : count - 1) : current + delta;
    if (target < 0 || target >= count)
        return;
    list->SetSelIndex(target);
    // The window hears of the new selection as it does of a user's.
    PostMessage(main_, WM_COMMAND, static_cast<WPARAM>(IdFileList),
                MAKELPARAM(list->HWindow, LBN_SELCHANGE));
    Play();
}

void TMediaControl::Next()
{
    Step(1);
}

void TMediaControl::Previous()
{
    Step(-1);
}

void TMediaControl::Raise()
{
    if (Window())
        BringWindowToTop(main_);
}

void TMediaControl::Quit()
{
    if (Window() && IsWindowEnabled(main_))
        PostMessage(main_, WM_CLOSE, 0, 0);
}

std::string TMediaControl::SelectedEntry() const
{
    TPlayerWindow *window = Window();
    return window ? window->EntryText(window->FileList->GetSelIndex()) : "";
}

mpris::PlayerDescription TMediaControl::Description()
{
    mpris::PlayerDescription description;
    description.identity = AppCaption;
    description.desktopEntry = "sonabar";
    description.uriSchemes = {"file"};
    description.mimeTypes = {"audio/x-wav", "audio/wav", "audio/vnd.wave", "audio/midi",
                             "audio/x-midi"};
    return description;
}

mpris::PlayerCalls TMediaControl::Calls()
{
    mpris::PlayerCalls calls;
    calls.raise = [this] { Raise(); };
    calls.quit = [this] { Quit(); };
    calls.play = [this] { Play(); };
    calls.pause = [this] { Pause(); };
    calls.playPause = [this] { PlayPause(); };
    calls.stop = [this] { Stop(); };
    calls.next = [this] { Next(); };
    calls.previous = [this] { Previous(); };
    return calls;
}

bool TMediaControl::Follow(const std::string &event, const std::string &name)
{
    const mpris::PlayerState before = now_;
    auto start = [&](Kind kind, const std::string &title, const std::string &path) {
        // Resuming a paused sound is the same sound again.
        const bool resumed = kind_ == kind && now_.status == mpris::PlaybackStatus::Paused &&
                             now_.title == title && now_.path == path;
        if (!resumed)
            ++now_.serial;
        kind_ = kind;
        now_.status = mpris::PlaybackStatus::Playing;
        now_.title = title;
        now_.path = path;
    };
    auto pause = [&](Kind kind) {
        if (kind_ == kind && now_.status == mpris::PlaybackStatus::Playing)
            now_.status = mpris::PlaybackStatus::Paused;
    };
    auto end = [&](Kind kind) {
        if (kind_ == kind)
            now_.status = mpris::PlaybackStatus::Stopped;
    };

    if (event == "wave-start") {
        start(Kind::Wave, NamePart(name), name);
    } else if (event == "wave-end" || event == "wave-stop") {
        end(Kind::Wave);
    } else if (event == "midi-play") {
        start(Kind::Midi, NamePart(name), name);
    } else if (event == "midi-stop") {
        // The program's Stop pauses a song; Resume plays it on.
        pause(Kind::Midi);
    } else if (event == "midi-end" || event == "midi-close") {
        end(Kind::Midi);
    } else if (event == "cd-play") {
        std::string title = SelectedEntry();
        if (title.empty()) {
            title = name;
            if (!title.empty())
                title.front() = 'T';
        }
        start(Kind::Cd, title, "");
    } else if (event == "cd-pause") {
        pause(Kind::Cd);
    } else if (event == "cd-stop" || event == "cd-end" || event == "cd-close") {
        end(Kind::Cd);
    }
    return now_.status != before.status || now_.title != before.title || now_.path != before.path ||
           now_.serial != before.serial;
}
