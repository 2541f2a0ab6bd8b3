// What the desktop's media controls mean for the main window, and what they
// are told of the sound playing.  The bus side is the layer's MPRIS adaptor;
// the application object offers it this control.
#pragma once

#include "platform/mpris/mpris.h"
#include "platform/wintypes.h"

#include <deque>
#include <functional>
#include <string>

class TPlayerWindow;

class TMediaControl
{
public:
    // window may be null: the control then only follows what plays.
    explicit TMediaControl(TPlayerWindow *window);
    ~TMediaControl();
    TMediaControl(const TMediaControl &) = delete;
    TMediaControl &operator=(const TMediaControl &) = delete;

    // Each does what the window's own control does, from the window's queue
    // as a press would, judged when the window reaches it; nothing while the
    // window is disabled (a modal dialog runs) or the control is, or once
    // the window is gone.  None ever shows a box: one that cannot act does
    // nothing.
    // Play: nothing while something plays; paused, the Stop button's Resume;
    // else the Play button on the selected entry, and with none, Next.
    void Play();
    // The Stop button while it pauses a song or a track that plays; a Wave
    // sound cannot pause.
    void Pause();
    // Ends the song or the track as if it had played out; stops a Wave
    // sound; ends a Wave Auto Play as its Cancel does.
    void Stop();
    // Ends a Wave Auto Play; else the Stop button while something plays or
    // is paused, else Play.
    void PlayPause();
    void Next();     // selects the next entry and plays it
    void Previous(); // selects the previous entry and plays it
    void Raise();    // brings the window to the front
    void Quit();     // closes the window as its Close does
    // The song or the track moved by offset, or to position (microseconds):
    // playing, it plays on from there; paused, it stays paused there.  Past
    // its end it ends as Stop ends it; before its start is its start (for
    // Seek; SetPosition takes only a position within it).  The desktop is
    // told of the jump.
    void Seek(long long offset);
    void SetPosition(long long position);
    // What the Options menu's Loop and Random items do.
    void SetLoop(mpris::LoopStatus loop);
    void SetShuffle(bool shuffle);
    // The mixer's master volume (0.0 to 1.0), kept in the settings; silence
    // is not kept, and a volume that is no number changes nothing.
    void SetVolume(double volume);
    // Plays a Wave or MIDI file as a later copy's argument does; false when
    // it is neither or cannot be played.
    bool OpenFile(const std::string &path);
    // Microseconds into the sound playing (or paused); 0 with none.
    long long Position() const;

    // Follows one event of what plays ("wave-start", "midi-stop", ...; name
    // is the file, made absolute, or "track N").  True when the state the
    // desktop is shown changed.
    bool Follow(const std::string &event, const std::string &name);
    // The state the desktop is shown: what plays, and what the window can do.
    mpris::PlayerState Now() const;

    // Who the player is on the bus, and the calls that reach this control.
    static mpris::PlayerDescription Description();
    mpris::PlayerCalls Calls();

private:
    enum class Kind { None, Wave, Midi, Cd };

    // The window, while it exists.
    TPlayerWindow *Window() const;
    bool CanPress(int id) const;
    // Presses the window's control now.
    void Press(int id);
    // Puts a call in the window's queue; the window runs it (RunNextCall)
    // when it reaches it.
    void Later(std::function<void()> call);
    void RunNextCall();
    // What the calls do once the window reaches them.
    void PlayNow();
    void StopNow();
    void StepNow(int delta);
    // What plays as the desktop is shown it.
    mpris::PlaybackStatus Status() const;
    std::string SelectedEntry() const;
    bool WaveAutoPlayRunning() const;
    bool ChainMovesOn() const;
    // The entry the sound is, as a track id: stable while the list is the same.
    std::string TrackId(const std::string &path) const;
    void JumpTo(long long position);

    TPlayerWindow *window_;
    HWND main_;
    mpris::PlayerState now_;
    Kind kind_ = Kind::None;
    // The device just opened for a sound: its play is a new sound.
    Kind opened_ = Kind::None;
    // The sound ended while its chain moved on to the next.
    bool endedInChain_ = false;
    std::deque<std::function<void()>> calls_;
};
