// Our own texts for the MCI error codes the layer returns, in the user's
// language.
#include "platform/mmsystem/mmsystem.h"

#include "platform/kernel/catalogue.h"

#include <algorithm>
#include <cstring>

namespace
{

// One row of the table that pairs an error code with its message. mciGetErrorString scans the rows
// in order and takes the first match, so a second row for the same code would never be reached.
struct ErrorText {
    MCIERROR code;
    // The untranslated wording, which is also the key handed to kernel::Translate at lookup. N_
    // only marks the literal for the message catalogue, so the table can be constant and still
    // follow the user's language.
    const char *text;
};

// Translators: these are the sound devices' errors, shown in a box.
const ErrorText kTexts[] = {
    {MCIERR_INVALID_DEVICE_ID, N_("No open device has this device number.")},
    {MCIERR_UNRECOGNIZED_KEYWORD, N_("The command holds a word that this device does not know.")},
    {MCIERR_UNRECOGNIZED_COMMAND, N_("The command word is not one this player understands.")},
    {MCIERR_HARDWARE,
     N_("The CD drive cannot be reached. Check that a drive is connected, or name a "
        "drive or disc image in SONABAR_CDROM.")},
    {MCIERR_INVALID_DEVICE_NAME, N_("No device of this name is open.")},
    {MCIERR_OUT_OF_MEMORY, N_("There is not enough memory for this command.")},
    {MCIERR_DEVICE_OPEN, N_("This device is already in use; close it before opening it again.")},
    {MCIERR_CANNOT_LOAD_DRIVER, N_("This kind of device is not available here; only \"sequencer\", "
                                   "\"waveaudio\" and \"cdaudio\" are.")},
    {MCIERR_MISSING_COMMAND_STRING, N_("The command is empty.")},
    {MCIERR_BAD_INTEGER, N_("A number or position in the command is not written correctly.")},
    {MCIERR_MISSING_PARAMETER, N_("The command is missing a value it needs.")},
    {MCIERR_UNSUPPORTED_FUNCTION, N_("This device cannot carry out that command.")},
    {MCIERR_FILE_NOT_FOUND, N_("The file cannot be found or cannot be read.")},
    {MCIERR_DEVICE_NOT_READY, N_("The device is not ready yet.")},
    {MCIERR_INTERNAL, N_("The sound system failed inside; try again.")},
    {MCIERR_DRIVER, N_("The sound system reported a failure of its own.")},
    {MCIERR_CANNOT_USE_ALL, N_("\"all\" cannot be used with this command.")},
    {MCIERR_OUTOFRANGE, N_("The position lies outside the song or disc.")},
    {MCIERR_FLAGS_NOT_COMPATIBLE, N_("The command holds options that cannot go together.")},
    {MCIERR_FILE_NOT_SAVED, N_("The file was not saved.")},
    {MCIERR_DEVICE_TYPE_REQUIRED, N_("The device type is missing before the \"!\".")},
    {MCIERR_DEVICE_LOCKED, N_("The device is busy; try again in a moment.")},
    {MCIERR_DUPLICATE_ALIAS, N_("Another open device already has this alias.")},
    {MCIERR_BAD_CONSTANT, N_("A value in the command is not one this device knows.")},
    {MCIERR_MUST_USE_SHAREABLE, N_("The device is in use and cannot be shared.")},
    {MCIERR_MISSING_DEVICE_NAME, N_("The command names no device.")},
    {MCIERR_BAD_TIME_FORMAT, N_("This time format is not known; use tmsf, msf or milliseconds.")},
    {MCIERR_NO_CLOSING_QUOTE, N_("A quoted name in the command has no closing quote.")},
    {MCIERR_DUPLICATE_FLAGS, N_("The command gives the same option twice.")},
    {MCIERR_INVALID_FILE,
     N_("This file is not a MIDI song, or it is damaged and cannot be played.")},
    {MCIERR_NULL_PARAMETER_BLOCK, N_("The command came without its parameter block.")},
    {MCIERR_FILENAME_REQUIRED, N_("No file name was given.")},
    {MCIERR_EXTRA_CHARACTERS, N_("The command has text left over at its end.")},
    {MCIERR_DEVICE_NOT_INSTALLED, N_("This device is not installed: its module in lib/sonabar is "
                                     "missing, or a library it needs cannot be loaded.")},
    {MCIERR_NO_WINDOW, N_("There is no window to send the notification to.")},
    {MCIERR_SEQ_NOMIDIPRESENT, N_("The MIDI synthesizer cannot be started.")},
    {MCIERR_CDA_NO_DISC, N_("There is no audio disc in the CD drive, or the disc image cannot be "
                            "read (a .cue sheet needs its .bin file beside it).")},
    {MCIERR_CDA_DATA_TRACK, N_("This track holds data, not sound, and cannot be played.")},
    {MCIERR_SEQ_NO_SOUNDFONT,
     N_("No General MIDI SoundFont was found. Install one (for example the "
        "package timgm6mb-soundfont or fluid-soundfont-gm) or name the "
        ".sf2 file in SONABAR_SOUNDFONT.")},
    {MCIERR_SEQ_UNSUPPORTED_FILE, N_("The MIDI device cannot play this song: it is timed in SMPTE "
                                     "frames, or it has more than 128 tracks.")},
    {MCIERR_WAVE_UNPLAYABLE_FILE,
     N_("This file is not a sound file that can be read here (FLAC, Ogg "
        "Vorbis, Opus, MP3, Wave and the like), or it is damaged and "
        "cannot be played.")},
    {MCIERR_NAME_HAS_QUOTE, N_("The file name holds a double quote (\"), which a command cannot "
                               "carry. Rename the file and try again.")},
};

} // namespace

// Finds the text for an error code, translates it and copies as much as fits into the caller's
// buffer. The result says whether the code has a row in kTexts, not whether anything was written:
// a null buffer or a zero length skips the copy and leaves the answer unchanged.
BOOL mciGetErrorString(MCIERROR error, LPSTR buffer, UINT length)
{
    // The fallback for a code without a row. It is set before the search, so text is never null
    // and the caller gets a readable message even when the function returns FALSE.
    const char *text = N_("Unknown multimedia error.");
    bool known = false;
    for (const auto &t : kTexts)
        if (t.code == error) {
            text = t.text;
            known = true;
            break;
        }
    // Translation comes after the search, so the fallback passes through it too, and the length
    // measured below is that of the translated text.
    text = kernel::Translate(text);
    // The length must be tested before 1 is taken from it: it is unsigned, so 0 - 1 would wrap to
    // a huge count and the copy would no longer be bounded.
    if (buffer && length > 0) {
        // One byte is kept back for the terminator. With a length of 10, the untranslated fallback
        // of 25 characters gives n = 9, so "Unknown m" is copied and the zero goes to buffer[9]. A
        // length of 1 gives n = 0 and an empty string. The explicit size_t is needed because
        // strlen and length differ in type.
        const std::size_t n = std::min<std::size_t>(std::strlen(text), length - 1);
        std::memcpy(buffer, text, n);
        // memcpy brings no terminator along, so it is added here, for whole and shortened texts
        // alike.
        buffer[n] = '\0';
    }
    return known ? TRUE : FALSE;
}
