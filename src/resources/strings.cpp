// The string table: every text the program formats or sets itself.  A text
// made of pieces is one format text, so a translation may order them as its
// language needs (printf's "%2$s" names an argument by its place).
#include "resources/resources.h"

#include "resources/ids.h"

const std::vector<StringResource> &ProgramStrings()
{
    static const std::vector<StringResource> strings{
        // Translators: the main window's Stop button while it stops; its
        // mnemonic must differ from the other buttons' of the main window.
        {IdsStop, N_("&Stop")},
        // Translators: the main window's Stop button while a song or a track
        // is paused; its mnemonic must differ from the other buttons' of the
        // main window.
        {IdsResume, N_("Re&sume")},
        // Translators: the main window's count under the buttons; %d is the
        // number of files listed.
        {IdsFileCount, N_("%d Files")},
        // Translators: the main window's count under the buttons in CD mode;
        // %d is the number of tracks on the disc.
        {IdsTrackCount, N_("%d Tracks")},
        // Translators: the main window's line above the list in CD mode; %s is
        // the disc's length as the CD device tells it ("mm:ss:ff").
        {IdsDiscLength, N_("Audio Compact Disc Length = %s")},
        // Translators: the question of Delete File, in a box captioned
        // "Confirmation"; %s is the file as the list shows it.
        {IdsDeleteQuestion, N_("Delete %s?")},
        // Translators: a box of the Recorder button; the first %s is the
        // recorder's program, the second the system's reason.
        {IdsRecorderFailed, N_("Cannot start the recorder %s: %s.")},
        // Translators: the first line of the status dialog of Auto Play and of
        // files dropped together.
        {IdsAutoPlaying, N_("Auto Playing...")},
        // Translators: the last line of the status dialog; the first %d is the
        // file that plays, the second how many there are.
        {IdsProgress, N_("%d of %d Files")},
        // Translators: the middle line of the status dialog while dropped MIDI
        // songs and music play.
        {IdsBreakHint, N_("Press CTRL + BREAK to cancel MIDI files.")},
        // Translators: the About box's mode line.
        {IdsEnhancedMode, N_("Enhanced Mode")},
        // Translators: the About box's mode line.
        {IdsStandardMode, N_("Standard Mode")},
        // Translators: the About box's mode line.
        {IdsUnknownMode, N_("Unknown Mode")},
        // Translators: the About box, after "System Resources:"; %d%% is a
        // percentage ("%%" stands for the percent sign).
        {IdsResourcesFree, N_("%d%% Free")},
        // Translators: the About box, after "Memory:"; %lu is a number of
        // kilobytes.
        {IdsMemoryFree, N_("%lu KB Free")},
        // Translators: the Play List editor's caption; %s is the play list's
        // file.
        {IdsPlayListCaption, N_("Play List - [%s]")},
        // Translators: a box of the Play List editor's Save; the first %s is
        // the play list's file, the second the system's reason.
        {IdsSaveFailed, N_("Cannot save the play list %s: %s.")},
        // Translators: a box of the Play List editor's Add to List and Add
        // All; the names left out follow it, one a line.
        {IdsNotAdded, N_("These files were not added: a play list cannot hold a name with a "
                         "line break or Ctrl-Z in it:")},
        // Translators: the last line of that box when it cannot show every
        // name; %d is how many more there are.
        {IdsMoreNotAdded, N_("and %d more.")},
    };
    return strings;
}
