// Our own texts for the MCI error codes the layer returns.
#include "platform/mmsystem/mmsystem.h"

#include <algorithm>
#include <cstring>

namespace
{

struct ErrorText {
    MCIERROR code;
    const char *text;
};

const ErrorText kTexts[] = {
    {MCIERR_INVALID_DEVICE_ID, "No open device has this device number."},
    {MCIERR_UNRECOGNIZED_KEYWORD, "The command holds a word that this device does not know."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The command word is not one this player understands."},
    {MCIERR_HARDWARE, "The CD drive cannot be reached. Check that a drive is connected, or name a "
                      "drive or disc image in SONABAR_CDROM."},
    {MCIERR_INVALID_DEVICE_NAME, "No device of this name is open."},
    {MCIERR_OUT_OF_MEMORY, "There is not enough memory for this command."},
    {MCIERR_DEVICE_OPEN, "This device is already in use; close it before opening it again."},
    {MCIERR_CANNOT_LOAD_DRIVER, "This kind of device is not available here; only \"sequencer\", "
                                "\"waveaudio\" and \"cdaudio\" are."},
    {MCIERR_MISSING_COMMAND_STRING, "The command is empty."},
    {MCIERR_BAD_INTEGER, "A number or position in the command is not written correctly."},
    {MCIERR_MISSING_PARAMETER, "The command is missing a value it needs."},
    {MCIERR_UNSUPPORTED_FUNCTION, "This device cannot carry out that command."},
    {MCIERR_FILE_NOT_FOUND, "The file cannot be found or cannot be read."},
    {MCIERR_DEVICE_NOT_READY, "The device is not ready yet."},
    {MCIERR_INTERNAL, "The sound system failed inside; try again."},
    {MCIERR_DRIVER, "The sound system reported a failure of its own."},
    {MCIERR_CANNOT_USE_ALL, "\"all\" cannot be used with this command."},
    {MCIERR_OUTOFRANGE, "The position lies outside the song or disc."},
    {MCIERR_FLAGS_NOT_COMPATIBLE, "The command holds options that cannot go together."},
    {MCIERR_FILE_NOT_SAVED, "The file was not saved."},
    {MCIERR_DEVICE_TYPE_REQUIRED, "The device type is missing before the \"!\"."},
    {MCIERR_DEVICE_LOCKED, "The device is busy; try again in a moment."},
    {MCIERR_DUPLICATE_ALIAS, "Another open device already has this alias."},
    {MCIERR_BAD_CONSTANT, "A value in the command is not one this device knows."},
    {MCIERR_MUST_USE_SHAREABLE, "The device is in use and cannot be shared."},
    {MCIERR_MISSING_DEVICE_NAME, "The command names no device."},
    {MCIERR_BAD_TIME_FORMAT, "This time format is not known; use tmsf, msf or milliseconds."},
    {MCIERR_NO_CLOSING_QUOTE, "A quoted name in the command has no closing quote."},
    {MCIERR_DUPLICATE_FLAGS, "The command gives the same option twice."},
    {MCIERR_INVALID_FILE, "This file is not a MIDI song, or it is damaged and cannot be played."},
    {MCIERR_NULL_PARAMETER_BLOCK, "The command came without its parameter block."},
    {MCIERR_FILENAME_REQUIRED, "No file name was given."},
    {MCIERR_EXTRA_CHARACTERS, "The command has text left over at its end."},
    {MCIERR_DEVICE_NOT_INSTALLED, "This device is not installed: its module in lib/sonabar is "
                                  "missing, or a library it needs cannot be loaded."},
    {MCIERR_NO_WINDOW, "There is no window to send the notification to."},
    {MCIERR_SEQ_NOMIDIPRESENT, "The MIDI synthesizer cannot be started."},
    {MCIERR_CDA_NO_DISC, "There is no audio disc in the CD drive, or the disc image cannot be "
                         "read (a .cue sheet needs its .bin file beside it)."},
    {MCIERR_CDA_DATA_TRACK, "This track holds data, not sound, and cannot be played."},
    {MCIERR_SEQ_NO_SOUNDFONT, "No General MIDI SoundFont was found. Install one (for example the "
                              "package timgm6mb-soundfont or fluid-soundfont-gm) or name the "
                              ".sf2 file in SONABAR_SOUNDFONT."},
    {MCIERR_SEQ_UNSUPPORTED_FILE, "The MIDI device cannot play this song: it is timed in SMPTE "
                                  "frames, or it has more than 128 tracks."},
    {MCIERR_WAVE_UNPLAYABLE_FILE, "This file is not a sound file that can be read here (FLAC, Ogg "
                                  "Vorbis, Opus, MP3, Wave and the like), or it is damaged and "
                                  "cannot be played."},
    {MCIERR_NAME_HAS_QUOTE, "The file name holds a double quote (\"), which a command cannot "
                            "carry. Rename the file and try again."},
};

} // namespace

BOOL mciGetErrorString(MCIERROR error, LPSTR buffer, UINT length)
{
    const char *text = "Unknown multimedia error.";
    bool known = false;
    for (const auto &t : kTexts)
        if (t.code == error) {
            text = t.text;
            known = true;
            break;
        }
    if (buffer && length > 0) {
        const std::size_t n = std::min<std::size_t>(std::strlen(text), length - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return known ? TRUE : FALSE;
}
