/*
 * Drives the main window through its own controls and keeps a record of the sound playing. The
 * play commands first check that a control can be pressed, then post the message a click would
 * send, so the window acts on it in its own time. The record changes only through Follow, which
 * turns play events into status, title, path and serial and remembers which kind of sound started
 * last. PlayPause needs both sides: the recorded status and the Stop button's caption.
 */
#include "platform/mpris/media_control.h"

#include "platform/user/user.h"
#include "resources/ids.h"

#include <climits>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace mpris
{

namespace
{

// The Stop button's captions: it stops or pauses, or it resumes.
constexpr const char *StopCaptionText = "&Stop";
constexpr const char *ResumeCaptionText = "Re&sume";

std::string NamePart(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string AbsolutePath(const std::string &name, const std::string &folder)
{
    if (name.empty() || name.front() == '/' || folder.empty())
        return name;
    // The test for a trailing slash keeps the root folder right: "/" and "a.wav" give "/a.wav",
    // not "//a.wav".
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FollowedName(const char *event, const char *name)
{
    const std::string text = name ? name : "";
    if (!event || std::string_view(event).starts_with("cd-"))
        return text;
    char folder[PATH_MAX + 1];
    // When getcwd fails the folder is empty, and AbsolutePath hands the name back as it came.
    return AbsolutePath(text, getcwd(folder, sizeof folder) ? folder : "");
}

bool MediaControl::CanPress(int id) const
{
    if (!IsWindow(main_) || !IsWindowEnabled(main_))
        return false;
    const HWND control = GetDlgItem(main_, id);
    return control != 0 && IsWindowEnabled(control);
}

void MediaControl::Press(int id)
{
    PostMessage(main_, WM_COMMAND, static_cast<WPARAM>(id),
                MAKELPARAM(GetDlgItem(main_, id), BN_CLICKED));
}

std::string MediaControl::StopCaption() const
{
    char caption[32] = "";
    GetWindowText(GetDlgItem(main_, IdStop), caption, sizeof caption);
    return caption;
}

void MediaControl::Play()
{
    if (CanPress(IdPlay))
        Press(IdPlay);
}

void MediaControl::Pause()
{
    // The same button resumes a paused sound, so pressing it without looking at the caption could
    // start the sound again.
    if (CanPress(IdStop) && StopCaption() == StopCaptionText)
        Press(IdStop);
}

void MediaControl::Stop()
{
    Pause();
}

void MediaControl::PlayPause()
{
    const std::string caption = CanPress(IdStop) ? StopCaption() : "";
    // Both must agree: the status says a sound is under way, the caption that the button acts on
    // one. If Stop cannot be pressed the caption is empty and Play is tried.
    const bool playingOrPaused = now_.status != PlaybackStatus::Stopped &&
                                 (caption == StopCaptionText || caption == ResumeCaptionText);
    if (playingOrPaused)
        Press(IdStop);
    else
        Play();
}

void MediaControl::Step(int delta)
{
    if (!CanPress(IdFileList))
        return;
    const HWND list = GetDlgItem(main_, IdFileList);
    const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return;
    const LRESULT current = SendMessage(list, LB_GETCURSEL, 0, 0);
    // With nothing selected, Next takes the first entry and Previous the last. In a list of 5 with
    // index 4 current, Next gives 5, which is out of range, so nothing happens; there is no
    // wrapping round.
    const LRESULT target = current < 0 ? (delta > 0 ? 0 : count - 1) : current + delta;
    if (target < 0 || target >= count)
        return;
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
    // The window hears of the new selection as it does of a user's.
    PostMessage(main_, WM_COMMAND, static_cast<WPARAM>(IdFileList),
                MAKELPARAM(list, LBN_SELCHANGE));
    // Its click is posted after the selection change, so the window handles the new selection
    // first.
    Play();
}

void MediaControl::Next()
{
    Step(1);
}

void MediaControl::Previous()
{
    Step(-1);
}

void MediaControl::Raise()
{
    if (IsWindow(main_))
        BringWindowToTop(main_);
}

void MediaControl::Quit()
{
    if (IsWindow(main_) && IsWindowEnabled(main_))
        PostMessage(main_, WM_CLOSE, 0, 0);
}

std::string MediaControl::SelectedEntry() const
{
    const HWND list = IsWindow(main_) ? GetDlgItem(main_, IdFileList) : 0;
    if (!list)
        return "";
    const LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
    const LRESULT length =
        index < 0 ? LB_ERR : SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return "";
    // LB_GETTEXTLEN does not count the terminator, hence the extra byte.
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

bool MediaControl::Follow(const std::string &event, const std::string &name)
{
    const NowPlaying before = now_;
    auto start = [&](Kind kind, const std::string &title, const std::string &path) {
        // Resuming a paused sound is the same sound again.
        const bool resumed = kind_ == kind && now_.status == PlaybackStatus::Paused &&
                             now_.title == title && now_.path == path;
        // A new serial makes a new track id, so a resumed sound keeps the id it had.
        if (!resumed)
            ++now_.serial;
        kind_ = kind;
        now_.status = PlaybackStatus::Playing;
        now_.title = title;
        now_.path = path;
    };
    auto pause = [&](Kind kind) {
        if (kind_ == kind && now_.status == PlaybackStatus::Playing)
            now_.status = PlaybackStatus::Paused;
    };
    // Only the kind that started last may end the sound: a late "wave-end" after "midi-play"
    // leaves the song playing.
    auto end = [&](Kind kind) {
        if (kind_ == kind)
            now_.status = PlaybackStatus::Stopped;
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
        // The selected list entry gives the title; without one, "track 3" is shown as "Track 3".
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

} // namespace mpris
