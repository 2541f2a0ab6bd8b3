// MMSYSTEM: Wave sounds, MCI devices ("sequencer", "waveaudio", "cdaudio") and
// beeps.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// sndPlaySound
constexpr UINT SND_SYNC = 0x0000;
constexpr UINT SND_ASYNC = 0x0001;
constexpr UINT SND_NODEFAULT = 0x0002;
constexpr UINT SND_LOOP = 0x0008;
constexpr UINT SND_NOSTOP = 0x0010;
// Plays a Wave file: SND_ASYNC returns at once, SND_SYNC when it has ended
// (or on Ctrl+Break / SIGINT).  A new sound cuts the one playing; a null name
// stops it.  False when the file cannot be played.
BOOL sndPlaySound(LPCSTR name, UINT flags);
// While a sound of sndPlaySound plays: how far into it the output is and how
// long it lasts, in milliseconds (a looping sound's one pass).  False while
// none plays.
BOOL GetWavePosition(DWORD *playedMs, DWORD *lengthMs);

// The volume of the one sound output, applied after mixing, so Wave sounds,
// songs and CD tracks all follow it: the low word is the left channel's, the
// high word the right's, from 0 (silent) to 0xFFFF (full, the default).
// There is one output: the device is ignored.
using HWAVEOUT = UINT;
using MMRESULT = UINT;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD *volume);

// Sounds the desktop's sound for a message box style; never blocks.
void MessageBeep(UINT style);

// MCI
using MCIERROR = DWORD;
using MCIDEVICEID = UINT;

constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_SEEK = 0x0807;
constexpr UINT MCI_STOP = 0x0808;
constexpr UINT MCI_PAUSE = 0x0809;
constexpr UINT MCI_SET = 0x080D;
constexpr UINT MCI_STATUS = 0x0814;
constexpr UINT MCI_RESUME = 0x0855;

// Addresses every open device (MCI_CLOSE only).
constexpr MCIDEVICEID MCI_ALL_DEVICE_ID = 0xFFFF;

constexpr DWORD MCI_NOTIFY = 0x00000001;
constexpr DWORD MCI_WAIT = 0x00000002;
constexpr DWORD MCI_FROM = 0x00000004;
constexpr DWORD MCI_TO = 0x00000008;
constexpr DWORD MCI_OPEN_SHAREABLE = 0x00000100;
constexpr DWORD MCI_SEEK_TO_START = 0x00000100;
constexpr DWORD MCI_SEEK_TO_END = 0x00000200;
constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
constexpr DWORD MCI_OPEN_ALIAS = 0x00000400;
constexpr DWORD MCI_SET_TIME_FORMAT = 0x00000400;
constexpr DWORD MCI_OPEN_TYPE = 0x00002000;
constexpr DWORD MCI_TRACK = 0x00000010;
constexpr DWORD MCI_STATUS_ITEM = 0x00000100;

// MCI_STATUS items; the numbers answer in the device's time format, a length
// in MSF while it counts in TMSF (MCI_TRACK: of that track; a position with
// MCI_TRACK is where the track starts).
constexpr DWORD MCI_STATUS_LENGTH = 1;
constexpr DWORD MCI_STATUS_POSITION = 2;
constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 3;
constexpr DWORD MCI_STATUS_MODE = 4;
constexpr DWORD MCI_STATUS_MEDIA_PRESENT = 5;
constexpr DWORD MCI_STATUS_TIME_FORMAT = 6;
constexpr DWORD MCI_STATUS_READY = 7;
constexpr DWORD MCI_STATUS_CURRENT_TRACK = 8;

// What MCI_STATUS_MODE answers.
constexpr DWORD MCI_MODE_STOP = 525;
constexpr DWORD MCI_MODE_PLAY = 526;
constexpr DWORD MCI_MODE_PAUSE = 529;

constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
constexpr DWORD MCI_FORMAT_MSF = 2;
constexpr DWORD MCI_FORMAT_TMSF = 10;

constexpr WORD MCI_NOTIFY_SUCCESSFUL = 0x0001;
constexpr WORD MCI_NOTIFY_SUPERSEDED = 0x0002;
constexpr WORD MCI_NOTIFY_ABORTED = 0x0004;
constexpr WORD MCI_NOTIFY_FAILURE = 0x0008;

constexpr DWORD MCI_MAKE_TMSF(BYTE t, BYTE m, BYTE s, BYTE f)
{
    return DWORD(t) | (DWORD(m) << 8) | (DWORD(s) << 16) | (DWORD(f) << 24);
}
constexpr BYTE MCI_TMSF_TRACK(DWORD v)
{
    return BYTE(v & 0xFF);
}
constexpr BYTE MCI_TMSF_MINUTE(DWORD v)
{
    return BYTE((v >> 8) & 0xFF);
}
constexpr BYTE MCI_TMSF_SECOND(DWORD v)
{
    return BYTE((v >> 16) & 0xFF);
}
constexpr BYTE MCI_TMSF_FRAME(DWORD v)
{
    return BYTE((v >> 24) & 0xFF);
}

struct MCI_OPEN_PARMS {
    DWORD dwCallback = 0;
    WORD wDeviceID = 0;
    WORD wReserved0 = 0;
    LPCSTR lpstrDeviceType = nullptr;
    LPCSTR lpstrElementName = nullptr;
    LPCSTR lpstrAlias = nullptr;
};

struct MCI_SET_PARMS {
    DWORD dwCallback = 0;
    DWORD dwTimeFormat = 0;
    DWORD dwAudio = 0;
};

struct MCI_PLAY_PARMS {
    DWORD dwCallback = 0;
    DWORD dwFrom = 0;
    DWORD dwTo = 0;
};

struct MCI_SEEK_PARMS {
    DWORD dwCallback = 0;
    DWORD dwTo = 0;
};

struct MCI_STATUS_PARMS {
    DWORD dwCallback = 0;
    DWORD dwReturn = 0; // out
    DWORD dwItem = 0;
    DWORD dwTrack = 0;
};

struct MCI_GENERIC_PARMS {
    DWORD dwCallback = 0;
};

// Error codes (MCIERR_BASE = 256)
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = MCIERR_BASE + 3;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr MCIERROR MCIERR_OUT_OF_MEMORY = MCIERR_BASE + 8;
constexpr MCIERROR MCIERR_DEVICE_OPEN = MCIERR_BASE + 9;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
constexpr MCIERROR MCIERR_MISSING_COMMAND_STRING = MCIERR_BASE + 11;
constexpr MCIERROR MCIERR_BAD_INTEGER = MCIERR_BASE + 14;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 17;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr MCIERROR MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
constexpr MCIERROR MCIERR_INTERNAL = MCIERR_BASE + 21;
constexpr MCIERROR MCIERR_DRIVER = MCIERR_BASE + 22;
constexpr MCIERROR MCIERR_CANNOT_USE_ALL = MCIERR_BASE + 23;
constexpr MCIERROR MCIERR_OUTOFRANGE = MCIERR_BASE + 26;
constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = MCIERR_BASE + 28;
constexpr MCIERROR MCIERR_FILE_NOT_SAVED = MCIERR_BASE + 30;
constexpr MCIERROR MCIERR_DEVICE_TYPE_REQUIRED = MCIERR_BASE + 31;
constexpr MCIERROR MCIERR_DEVICE_LOCKED = MCIERR_BASE + 32;
constexpr MCIERROR MCIERR_DUPLICATE_ALIAS = MCIERR_BASE + 33;
constexpr MCIERROR MCIERR_BAD_CONSTANT = MCIERR_BASE + 34;
constexpr MCIERROR MCIERR_MUST_USE_SHAREABLE = MCIERR_BASE + 35;
constexpr MCIERROR MCIERR_MISSING_DEVICE_NAME = MCIERR_BASE + 36;
constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = MCIERR_BASE + 37;
constexpr MCIERROR MCIERR_NO_CLOSING_QUOTE = MCIERR_BASE + 38;
constexpr MCIERROR MCIERR_DUPLICATE_FLAGS = MCIERR_BASE + 39;
constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 40;
constexpr MCIERROR MCIERR_NULL_PARAMETER_BLOCK = MCIERR_BASE + 41;
constexpr MCIERROR MCIERR_FILENAME_REQUIRED = MCIERR_BASE + 48;
constexpr MCIERROR MCIERR_EXTRA_CHARACTERS = MCIERR_BASE + 49;
constexpr MCIERROR MCIERR_DEVICE_NOT_INSTALLED = MCIERR_BASE + 50;
constexpr MCIERROR MCIERR_NO_WINDOW = MCIERR_BASE + 90;
constexpr MCIERROR MCIERR_SEQ_NOMIDIPRESENT = MCIERR_BASE + 87;
constexpr MCIERROR MCIERR_CDA_NO_DISC = MCIERR_BASE + 120; // our own numbers from here
constexpr MCIERROR MCIERR_CDA_DATA_TRACK = MCIERR_BASE + 121;
constexpr MCIERROR MCIERR_SEQ_NO_SOUNDFONT = MCIERR_BASE + 122;
constexpr MCIERROR MCIERR_NAME_HAS_QUOTE = MCIERR_BASE + 123;
constexpr MCIERROR MCIERR_SEQ_UNSUPPORTED_FILE = MCIERR_BASE + 124;
constexpr MCIERROR MCIERR_WAVE_UNPLAYABLE_FILE = MCIERR_BASE + 125;

// Sends a command string.  Verbs, device names and aliases match without
// regard to case; a double-quoted element name is taken whole (a name that
// itself holds a double quote is refused with MCIERR_NAME_HAS_QUOTE).  Replies go to returnString
// (cut to returnLength - 1). A command with "notify" posts one MM_MCINOTIFY to callback when it is
// over: wParam the MCI_NOTIFY_* flag, LOWORD(lParam) the device id.
MCIERROR mciSendString(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback);
MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD flags, void *params);
BOOL mciGetErrorString(MCIERROR error, LPSTR buffer, UINT length);
// The id of the open device of that name or alias (without regard to case),
// for mciSendCommand; 0 when none is open under it.
MCIDEVICEID mciGetDeviceID(LPCSTR name);

// A blocking wait ("wait", SND_SYNC) ends early, stopping that play, on
// Ctrl+Break in one of the program's windows, or on SIGINT while it has none
// (testing.h lets a test put its own check in place of both).

// Blocks until the asynchronous Wave sound (if any) has ended, or SIGINT,
// and then until the output has played what it was handed.  The windowless
// paths call it before the program exits, so the whole sound is heard.
void WaitForSoundsToEnd();

// For the pieces of the layer that follow what plays (the desktop's media
// controls): the events the tests' play observer gets ("wave-start",
// "midi-play", "cd-end", ... with the file or device name), called on the
// thread where the event happens; a listener must neither block nor call back
// into the layer.  Returns the listener's id for RemovePlayListener; once that
// has returned, the listener is called no more, except by a call already under
// way on another thread.
int AddPlayListener(std::function<void(const char *event, const char *name)> listener);
void RemovePlayListener(int id);
