// What the desktop's media controls mean for the main window, and what they
// are told of the sound playing.  The bus side is the layer's MPRIS adaptor;
// the application object offers it this control.
#pragma once

#include "platform/mpris/mpris.h"
#include "platform/wintypes.h"

#include <string>

class TPlayerWindow;

class TMediaControl
{
public:
    // window may be null: the control then only follows what plays.
    explicit TMediaControl(TPlayerWindow *window);

    // Each does what the window's own control does, from the window's queue
    // as a press would; nothing while the window is disabled (a modal dialog
    // runs) or the control is, or once the window is gone.
    void Play();      // the Play button, on the selected entry
    void Pause();     // the Stop button while it stops or pauses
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
    const mpris::PlayerState &Now() const { return now_; }

    // Who the player is on the bus, and the calls that reach this control.
    static mpris::PlayerDescription Description();
    mpris::PlayerCalls Calls();

private:
    enum class Kind { None, Wave, Midi, Cd };

    // The window, while it exists.
    TPlayerWindow *Window() const;
    bool CanPress(int id) const;
    void Press(int id);
    void Step(int delta);
    std::string SelectedEntry() const;

    TPlayerWindow *window_;
    HWND main_;
    mpris::PlayerState now_;
    Kind kind_ = Kind::None;
};
