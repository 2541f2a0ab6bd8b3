// The desktop's media keys and media controls: a player on the session bus as
// MPRIS 2 describes it.  The adaptor knows no program: it answers from the
// state it is given and calls what it is told to call.  Calls arrive on the
// main thread, from its event loop.
#pragma once

#include "platform/wintypes.h"

#include <functional>
#include <string>
#include <vector>

namespace mpris
{

enum class PlaybackStatus { Stopped, Playing, Paused };
enum class LoopStatus { None, Track, Playlist };

// What the player answers.  The adaptor reads it on every call; a property
// the player does not drive keeps its default.
struct PlayerState {
    PlaybackStatus status = PlaybackStatus::Stopped;
    // The sound being played: serial 0 is no sound yet; each sound started
    // gets a new one, for its track id.
    std::string title;
    std::string path; // absolute path of a file; empty when it has none
    unsigned serial = 0;
    // The sound's track id below the player's own path (letters, digits, "_"
    // and "/"); empty while there is no sound.
    std::string track;
    long long length = 0; // microseconds; 0 when not known
    // What the player can do.
    bool canQuit = true;
    bool canRaise = true;
    bool canGoNext = true;
    bool canGoPrevious = true;
    bool canPlay = true;
    bool canPause = true;
    bool canSeek = false;
    bool canControl = true;
    LoopStatus loop = LoopStatus::None;
    bool shuffle = false;
    long long position = 0; // microseconds
    double rate = 1.0;
    double volume = 1.0;
};

// What the bus's methods and writable properties call; an empty one does
// nothing.
struct PlayerCalls {
    std::function<void()> raise;
    std::function<void()> quit;
    std::function<void()> play;
    std::function<void()> pause;
    std::function<void()> playPause;
    std::function<void()> stop;
    std::function<void()> next;
    std::function<void()> previous;
    std::function<void(LoopStatus)> setLoop;
    std::function<void(bool)> setShuffle;
    std::function<void(double)> setVolume;               // a finite number from 0.0 to 1.0
    std::function<void(long long offset)> seek;          // microseconds
    std::function<void(long long position)> setPosition; // of the current track
    // A local file to play, by its absolute path; false when it cannot be
    // played.
    std::function<bool(const std::string &path)> openFile;
    // The position now, read on each call (the bus is never told of it).
    std::function<long long()> position;
};

// Who the player is, for the root object and the bus name.
struct PlayerDescription {
    std::string identity;     // "Sonabar"
    std::string desktopEntry; // also the last part of the bus name
    std::vector<std::string> uriSchemes;
    std::vector<std::string> mimeTypes;
};

// A played file's name made absolute against folder.
std::string AbsolutePath(const std::string &name, const std::string &folder);
// The name of a play event as a main-thread listener gets it: a file's made
// absolute against the current folder (call it where the event happens,
// before the folder can change); a CD event's as it is.
std::string FollowedName(const char *event, const char *name);

} // namespace mpris

// Offers the player on the session bus as org.mpris.MediaPlayer2.<desktop
// entry>, over the toolkit's own connection.  While a window that has been
// shown is not yet on the screen, the player goes on the bus only after that
// window's first expose.  Without a session bus nothing is registered and it
// returns false; nothing fails.  One player at a time.
bool RegisterMediaPlayer(const mpris::PlayerDescription &description, mpris::PlayerCalls calls,
                         const mpris::PlayerState &state);
// The player's new state.  Once the event loop has handled what already
// waits, the desktop is told once of all that changed, with the state then.
void UpdateMediaPlayer(const mpris::PlayerState &state);
// Tells the desktop that the position jumped (microseconds).
void MediaPlayerSeeked(long long position);
// Takes the player off the bus again; calls that come meanwhile do nothing.
void RevokeMediaPlayer();

// The multimedia layer's play events (AddPlayListener), handed to listener on
// the main thread, from its event loop, with the name as FollowedName makes
// it.  Returns the id for RemoveMainThreadPlayListener, or 0 when there is
// no event loop; once removed, the listener is called no more.
int AddMainThreadPlayListener(
    std::function<void(const std::string &event, const std::string &name)> listener);
void RemoveMainThreadPlayListener(int id);
