// What the media controls do to the main window and what they report of the
// sound playing, without the bus: the part that is the same for any desktop.
#pragma once

#include "platform/wintypes.h"

#include <string>

namespace mpris
{

enum class PlaybackStatus { Stopped, Playing, Paused };

// The sound the player plays, as the desktop is shown it.
struct NowPlaying {
    PlaybackStatus status = PlaybackStatus::Stopped;
    std::string title;   // the entry being played
    std::string path;    // absolute path of a file; empty for a CD track
    unsigned serial = 0; // counts the sounds started, for their track ids
};

class MediaControl
{
public:
    explicit MediaControl(HWND mainWindow) : main_(mainWindow) {}

    HWND Window() const { return main_; }

    // Each does what the window's own control does; nothing while the
    // window is disabled (a modal dialog runs) or the control is.
    void Play();      // the Play button, on the selected entry
    void Pause();     // the Stop button while it reads "&Stop"
    void Stop();      // the same
    void PlayPause(); // the Stop button while something plays or is paused, else Play
    void Next();      // selects the next entry and plays it
    void Previous();  // selects the previous entry and plays it
    void Raise();     // brings the window to the front
    void Quit();      // closes the window as its Close does

    // Follows one event of what plays ("wave-start", "midi-stop", ...; name
    // is the file, made absolute, or "track N").  True when the state the
    // desktop is shown changed.
    bool Follow(const std::string &event, const std::string &name);
    const NowPlaying &Now() const { return now_; }

private:
    enum class Kind { None, Wave, Midi, Cd };

    bool CanPress(int id) const;
    void Press(int id);
    std::string StopCaption() const;
    void Step(int delta);
    std::string SelectedEntry() const;

    HWND main_;
    NowPlaying now_;
    Kind kind_ = Kind::None;
};

// A played file's name as the event gives it, made absolute against folder.
std::string AbsolutePath(const std::string &name, const std::string &folder);
// The name of a play event as Follow takes it: a file's made absolute against
// the current folder (call it where the event happens, before the folder can
// change); a CD event's as it is.
std::string FollowedName(const char *event, const char *name);

} // namespace mpris
