// The media controls press the main window's own controls, by its own state;
// they follow what plays through the layer's play events.
#include "mainwindow/media_control.h"

#include "dialogs/status_dialog.h"
#include "mainwindow/player_window.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"
#include "resources/ids.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace
{

// The text after the last slash: "/music/a.wav" gives "a.wav", and a name without a slash comes
// back whole.
std::string NamePart(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Positions never wrap: a sum or a product past what a long long holds is
// the most (or the least) there is.
long long SaturatingSum(long long a, long long b)
{
    long long sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    return sum;
}

long long SaturatingProduct(long long a, long long b)
{
    long long product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return (a < 0) == (b < 0) ? LLONG_MAX : LLONG_MIN;
    return product;
}

long long Microseconds(long long milliseconds)
{
    return SaturatingProduct(milliseconds, 1000);
}

// A status item of an open device in milliseconds, or 0 when it cannot say
// (track: of that track, 0 for none).  The device is asked in milliseconds
// and keeps its own time format, which the window's commands count in.
long long StatusMilliseconds(MCIDEVICEID device, DWORD item, DWORD track = 0)
{
    MCI_STATUS_PARMS format;
    format.dwItem = MCI_STATUS_TIME_FORMAT;
    if (device == 0 || mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM, &format) != 0)
        return 0;
    MCI_SET_PARMS set;
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    if (mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT, &set) != 0)
        return 0;
    MCI_STATUS_PARMS status;
    status.dwItem = item;
    status.dwTrack = track;
    const MCIERROR error =
        mciSendCommand(device, MCI_STATUS, MCI_STATUS_ITEM | (track ? MCI_TRACK : 0), &status);
    set.dwTimeFormat = format.dwReturn;
    mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT, &set);
    return error == 0 ? status.dwReturn : 0;
}

MCIDEVICEID SongDeviceId()
{
    return mciGetDeviceID("song");
}

// Milliseconds into the track the drive plays: its position less where that
// track starts.
long long TrackPosition(MCIDEVICEID drive)
{
    MCI_STATUS_PARMS current;
    current.dwItem = MCI_STATUS_CURRENT_TRACK;
    if (drive == 0 || mciSendCommand(drive, MCI_STATUS, MCI_STATUS_ITEM, &current) != 0)
        return 0;
    const long long position = StatusMilliseconds(drive, MCI_STATUS_POSITION);
    const long long start = StatusMilliseconds(drive, MCI_STATUS_POSITION, current.dwReturn);
    return std::max(position - start, 0LL);
}

// The length of the CD's track "track N" in milliseconds.
long long LengthOfTrack(MCIDEVICEID drive, const std::string &name)
{
    const std::size_t blank = name.rfind(' ');
    if (blank == std::string::npos)
        return 0;
    const long track = WholeNumber(name.c_str() + blank + 1);
    return track > 0 ? StatusMilliseconds(drive, MCI_STATUS_LENGTH, static_cast<DWORD>(track)) : 0;
}

} // namespace

TMediaControl::TMediaControl(TPlayerWindow *window)
    : window_(window), main_(window ? window->HWindow : 0)
{
    if (window_)
        window_->MediaCall = [this] { RunNextCall(); };
}

TMediaControl::~TMediaControl()
{
    if (Window())
        window_->MediaCall = nullptr;
}

// Null once the window is gone; methods go through this check before they use window_.
TPlayerWindow *TMediaControl::Window() const
{
    return window_ && IsWindow(main_) ? window_ : nullptr;
}

// A disabled main window, as under a modal dialog, refuses presses just as it refuses the user's
// clicks.
bool TMediaControl::CanPress(int id) const
{
    if (!Window() || !IsWindowEnabled(main_))
        return false;
    const HWND control = GetDlgItem(main_, id);
    return control != 0 && IsWindowEnabled(control);
}

void TMediaControl::Press(int id)
{
    SendMessage(main_, WM_COMMAND, static_cast<WPARAM>(id),
                MAKELPARAM(GetDlgItem(main_, id), BN_CLICKED));
}

void TMediaControl::Later(std::function<void()> call)
{
    if (!Window())
        return;
    calls_.push_back(std::move(call));
    window_->PostMediaCall();
}

void TMediaControl::RunNextCall()
{
    if (calls_.empty())
        return;
    const std::function<void()> call = std::move(calls_.front());
    calls_.pop_front();
    // What the window would say in a box is not said: the call does nothing.
    const TNoBoxes noBoxes;
    if (Window())
        call();
}

void TMediaControl::Play()
{
    Later([this] { PlayNow(); });
}

void TMediaControl::PlayNow()
{
    if (!Window() || !IsWindowEnabled(main_))
        return;
    switch (Status()) {
    case mpris::PlaybackStatus::Playing:
        return; // what plays plays on
    case mpris::PlaybackStatus::Paused:
        // The Stop button resumes what it paused.
        if (!window_->StopArmed && CanPress(IdStop)) {
            Press(IdStop);
            return;
        }
        break;
    case mpris::PlaybackStatus::Stopped:
        break;
    }
    // With nothing selected the button would say so; the bus gets the first
    // entry instead.
    if (window_->FileList->GetSelIndex() < 0)
        StepNow(1);
    else if (CanPress(IdPlay))
        Press(IdPlay);
}

// Dropped files run under the same dialog, so they count as running here too.
bool TMediaControl::WaveAutoPlayRunning() const
{
    return Window() && window_->StatusDlg && window_->StatusDlg->IsRunning() &&
           IsWindow(window_->StatusDlg->HWindow);
}

void TMediaControl::Pause()
{
    Later([this] {
        // Pressed while it pauses a song or a track that plays; a press now
        // would resume.
        if (Now().canPause && Status() == mpris::PlaybackStatus::Playing && CanPress(IdStop) &&
            window_->StopArmed)
            Press(IdStop);
    });
}

void TMediaControl::Stop()
{
    Later([this] { StopNow(); });
}

void TMediaControl::StopNow()
{
    if (WaveAutoPlayRunning()) {
        // As the status dialog's Cancel: the loop ends after the sound.
        const HWND status = window_->StatusDlg->HWindow;
        SendMessage(status, WM_COMMAND, static_cast<WPARAM>(IDCANCEL),
                    MAKELPARAM(GetDlgItem(status, IDCANCEL), BN_CLICKED));
        return;
    }
    if (!Window() || !IsWindowEnabled(main_))
        return;
    const mpris::PlaybackStatus status = Status();
    if ((kind_ == Kind::Midi || kind_ == Kind::Cd) && status != mpris::PlaybackStatus::Stopped)
        window_->EndPlay();
    else if (kind_ == Kind::Wave && status == mpris::PlaybackStatus::Playing)
        sndPlaySound(nullptr, SND_SYNC);
}

void TMediaControl::PlayPause()
{
    Later([this] {
        if (WaveAutoPlayRunning()) {
            StopNow();
            return;
        }
        // Playing, the Stop button pauses; paused, it resumes.
        if (Status() != mpris::PlaybackStatus::Stopped && CanPress(IdStop))
            Press(IdStop);
        else
            PlayNow();
    });
}

long long TMediaControl::Position() const
{
    if (Status() == mpris::PlaybackStatus::Stopped)
        return 0;
    if (kind_ == Kind::Midi)
        return Microseconds(StatusMilliseconds(SongDeviceId(), MCI_STATUS_POSITION));
    if (kind_ == Kind::Cd)
        return Microseconds(TrackPosition(Window() ? window_->CdDeviceId : 0));
    DWORD played = 0;
    if (kind_ == Kind::Wave && GetWavePosition(&played, nullptr))
        return Microseconds(played);
    return 0;
}

void TMediaControl::JumpTo(long long position)
{
    if (!Now().canSeek || !IsWindowEnabled(main_))
        return;
    position = std::max(position, 0LL);
    // Past its end the song or the track ends, as Stop ends it.
    if (now_.length > 0 && position >= now_.length) {
        window_->EndPlay();
        return;
    }
    // A device counts milliseconds in 32 bits: past that is past any end.
    const DWORD milliseconds = static_cast<DWORD>(std::min<long long>(position / 1000, 0xFFFFFFFF));
    const bool play = Status() == mpris::PlaybackStatus::Playing;
    if (window_->MoveSound(kind_ == Kind::Midi, milliseconds, play))
        MediaPlayerSeeked(Position());
}

void TMediaControl::Seek(long long offset)
{
    Later([this, offset] { JumpTo(SaturatingSum(Position(), offset)); });
}

void TMediaControl::SetPosition(long long position)
{
    // A position before the start or past the end is no position.
    Later([this, position] {
        if (position >= 0 && position <= now_.length)
            JumpTo(position);
    });
}

void TMediaControl::SetLoop(mpris::LoopStatus loop)
{
    // One track looping is not something the window does.
    if (loop == mpris::LoopStatus::Track)
        return;
    Later([this, loop] {
        if (IsWindowEnabled(main_) &&
            (loop == mpris::LoopStatus::Playlist) != IsMenuChecked(window_->MenuHandle, CmLoop))
            SendMessage(main_, WM_COMMAND, static_cast<WPARAM>(CmLoop), 0);
    });
}

void TMediaControl::SetShuffle(bool shuffle)
{
    Later([this, shuffle] {
        if (IsWindowEnabled(main_) && shuffle != IsMenuChecked(window_->MenuHandle, CmRandom))
            SendMessage(main_, WM_COMMAND, static_cast<WPARAM>(CmRandom), 0);
    });
}

void TMediaControl::SetVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    const int percent = static_cast<int>(std::clamp(volume, 0.0, 1.0) * 100 + 0.5);
    SetVolumePercent(percent);
    // Silence lasts until the player ends: a start is never silent by a
    // setting.
    if (percent > 0) {
        const std::string text = std::to_string(percent);
        WritePrivateProfileString(IniSection, VolumeKey, text.c_str(), IniFile);
    }
    if (Window() && window_->MediaStateChanged)
        window_->MediaStateChanged();
}

bool TMediaControl::OpenFile(const std::string &path)
{
    if (!Window() || !IsWindowEnabled(main_))
        return false;
    OFSTRUCT record;
    if (::OpenFile(path.c_str(), &record, OF_EXIST) <= 0)
        return false;
    const AudioType *type = AudioTypeOfFile(path.c_str());
    // A song played on its own cuts the song chain: its end moves none on.
    if (HowItPlays(type) == PlayedAs::Song)
        window_->MidiChainActive = false;
    const TNoBoxes noBoxes;
    const FilePlay played = window_->PlayFile(type, path.c_str(), SND_ASYNC, PlayNotifyCommand);
    return played == FilePlay::SoundPlays || played == FilePlay::SongPlays;
}

void TMediaControl::StepNow(int delta)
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
    SendMessage(main_, WM_COMMAND, static_cast<WPARAM>(IdFileList),
                MAKELPARAM(list->HWindow, LBN_SELCHANGE));
    if (CanPress(IdPlay))
        Press(IdPlay);
}

void TMediaControl::Next()
{
    Later([this] { StepNow(1); });
}

void TMediaControl::Previous()
{
    Later([this] { StepNow(-1); });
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

bool TMediaControl::ChainMovesOn() const
{
    if (!Window())
        return false;
    switch (kind_) {
    case Kind::Midi:
        return window_->MidiChainActive;
    case Kind::Cd:
        return window_->CdChainActive;
    case Kind::Wave:
        return WaveAutoPlayRunning();
    case Kind::None:
        break;
    }
    return false;
}

std::string TMediaControl::TrackId(const std::string &path) const
{
    TPlayerWindow *window = Window();
    const int count = window ? window->FileList->GetCount() : 0;
    // The entry: the selected one for a track, else the one of the file.
    int entry = -1;
    // The selected entry is tried first, so a file listed twice gets the id of the entry selected;
    // otherwise the first match counts. An empty path stands for a CD track.
    if (window && (path.empty() || window->EntryPath(window->FileList->GetSelIndex()) == path))
        entry = window->FileList->GetSelIndex();
    for (int i = 0; entry < 0 && !path.empty() && i < count; ++i)
        if (window->EntryPath(i) == path)
            entry = i;
    // Not in the list: the serial number tells one such sound from the next.
    if (entry < 0)
        return "sound" + std::to_string(now_.serial);
    // The list's entries and folder, hashed (FNV-1a): the same list gives
    // its entries the same ids.
    std::uint64_t hash = 1469598103934665603ULL;
    auto add = [&hash](const std::string &text) {
        for (const unsigned char c : text)
            hash = (hash ^ c) * 1099511628211ULL;
        // Closes each text, so the entries "ab", "c" and "a", "bc" hash differently.
        hash = (hash ^ 0xFF) * 1099511628211ULL;
    };
    add(window->ListFolder);
    for (int i = 0; i < count; ++i)
        add(window->EntryText(i));
    char id[48];
    std::snprintf(id, sizeof id, "list%016llx/entry%d", static_cast<unsigned long long>(hash),
                  entry);
    return id;
}

mpris::PlaybackStatus TMediaControl::Status() const
{
    // A sound that ended while its chain moved on: once the chain is over,
    // nothing plays.
    if (endedInChain_ && now_.status == mpris::PlaybackStatus::Playing && !ChainMovesOn())
        return mpris::PlaybackStatus::Stopped;
    return now_.status;
}

mpris::PlayerState TMediaControl::Now() const
{
    mpris::PlayerState state = now_;
    state.status = Status();
    state.canPause = !(kind_ == Kind::Wave && state.status == mpris::PlaybackStatus::Playing);
    state.canSeek = false;
    state.volume = VolumePercent() / 100.0;
    state.position = Position();
    TPlayerWindow *window = Window();
    if (!window)
        return state;
    // A song moves wherever it was opened; a track while the drive is open.
    state.canSeek = state.status != mpris::PlaybackStatus::Stopped &&
                    (kind_ == Kind::Midi || (kind_ == Kind::Cd && window->CdDeviceId != 0));
    const int count = window->FileList->GetCount();
    const int selection = window->FileList->GetSelIndex();
    // With no selection Next plays the first entry and Previous the last.
    state.canPlay = count > 0;
    state.canGoNext = count > 0 && selection < count - 1;
    state.canGoPrevious = count > 0 && selection != 0;
    if (IsWaveType())
        state.canPause = false;
    state.loop = IsMenuChecked(window->MenuHandle, CmLoop) ? mpris::LoopStatus::Playlist
                                                           : mpris::LoopStatus::None;
    state.shuffle = IsMenuChecked(window->MenuHandle, CmRandom);
    return state;
}

mpris::PlayerDescription TMediaControl::Description()
{
    mpris::PlayerDescription description;
    description.identity = AppCaption;
    description.desktopEntry = "sonabar";
    description.uriSchemes = {"file"};
    description.mimeTypes = SupportedMimeTypes();
    return description;
}

// The calls hold this object's pointer, so it must outlive them.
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
    calls.seek = [this](long long offset) { Seek(offset); };
    calls.setPosition = [this](long long position) { SetPosition(position); };
    calls.setLoop = [this](mpris::LoopStatus loop) { SetLoop(loop); };
    calls.setShuffle = [this](bool shuffle) { SetShuffle(shuffle); };
    calls.setVolume = [this](double volume) { SetVolume(volume); };
    calls.openFile = [this](const std::string &path) { return OpenFile(path); };
    calls.position = [this] { return Position(); };
    return calls;
}

bool TMediaControl::Follow(const std::string &event, const std::string &name)
{
    const mpris::PlayerState before = now_;
    const mpris::PlaybackStatus shownBefore = Status();
    auto start = [&](Kind kind, const std::string &title, const std::string &path) {
        // Resuming a paused sound, or moving one that plays, is the same
        // sound again; one opened anew is another.
        const bool same = kind_ == kind && now_.status != mpris::PlaybackStatus::Stopped &&
                          opened_ != kind && now_.title == title && now_.path == path;
        if (!same)
            ++now_.serial;
        if (opened_ == kind)
            opened_ = Kind::None;
        endedInChain_ = false;
        kind_ = kind;
        now_.status = mpris::PlaybackStatus::Playing;
        now_.title = title;
        now_.path = path;
        now_.track = TrackId(path);
        if (kind == Kind::Midi)
            now_.length = Microseconds(StatusMilliseconds(SongDeviceId(), MCI_STATUS_LENGTH));
        else if (kind == Kind::Cd)
            now_.length = Microseconds(LengthOfTrack(Window() ? window_->CdDeviceId : 0, name));
        else if (DWORD length = 0; GetWavePosition(nullptr, &length))
            now_.length = Microseconds(length);
        else
            now_.length = 0;
    };
    auto pause = [&](Kind kind) {
        if (kind_ == kind && now_.status == mpris::PlaybackStatus::Playing)
            now_.status = mpris::PlaybackStatus::Paused;
    };
    auto end = [&](Kind kind) {
        if (kind_ != kind)
            return;
        // A chain moving on to its next entry is still playing.
        if (ChainMovesOn())
            endedInChain_ = true;
        else
            now_.status = mpris::PlaybackStatus::Stopped;
    };

    if (event == "wave-start") {
        start(Kind::Wave, NamePart(name), name);
    } else if (event == "wave-end" || event == "wave-stop") {
        end(Kind::Wave);
    } else if (event == "midi-open") {
        opened_ = Kind::Midi;
    } else if (event == "cd-open") {
        opened_ = Kind::Cd;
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
    return Status() != shownBefore || now_.status != before.status || now_.title != before.title ||
           now_.path != before.path || now_.serial != before.serial || now_.track != before.track ||
           now_.length != before.length;
}

void TPlayerWindow::PostMediaCall()
{
    PostMessage(HWindow, MediaCallMsgId, 0, 0);
}
