// The table of audio types: each type whole and apart from the others, files
// and FileFilter told by it, each type's listing in the main list and in the
// editor, and what the build and the media controls take from it.
#include "play_list_fixture.h"

#include "mainwindow/media_control.h"
#include "playlist/play_list_dialog.h"
#include "shared/audio_types.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{

std::string Upper(std::string text)
{
    // The parameter is an unsigned char because std::toupper is undefined for negative values
    // other than EOF, which a plain char can hold for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A file that cannot be opened fails the test but does not end it: the result is then empty, and
// the caller's own comparisons go on.
std::string ReadText(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AudioTypes, EachTypeIsWholeAndApartFromTheOthers)
{
    // Without regard to case, as every one of them is compared.
    std::multiset<std::string> keys, descriptions, extensions, mimeTypes;
    // Each round checks one type by itself and adds its texts to the multisets; only after the
    // loop are the types compared with one another.
    for (const AudioType *type : AudioTypes) {
        SCOPED_TRACE(type->filterKey);
        const std::string key = type->filterKey;
        // FileFilter holds it, and the default extension is what follows "*.".
        EXPECT_LT(key.size(), FileFilterSize);
        // Longer than 2 means that something follows the "*.", so the default extension is not
        // empty.
        EXPECT_GT(key.size(), 2u);
        // Searching backwards from position 0 can match only at the start, so this reads as
        // "begins with".
        EXPECT_EQ(key.rfind("*.", 0), 0u);
        keys.insert(Upper(key));
        for (const std::string &pattern : ListItems(type->morePatterns))
            EXPECT_EQ(pattern.rfind("*.", 0), 0u) << pattern;
        EXPECT_NE(std::string(type->dialogText), "");
        descriptions.insert(type->dialogText);
        for (const std::string &extension : ListItems(type->extensions)) {
            // The last dot has to be the first character, so an extension has exactly one dot:
            // ".WAV" gives 0, while ".a.b" would give 2 and fail.
            EXPECT_EQ(extension.rfind('.'), 0u) << extension;
            EXPECT_GT(extension.size(), 1u) << extension;
            extensions.insert(Upper(extension));
        }
        for (const std::string &mimeType : ListItems(type->mimeTypes)) {
            // The whole string must match and only lower-case letters are let through, which is
            // why MIME types go into their multiset without Upper.
            EXPECT_TRUE(std::regex_match(mimeType, std::regex("audio/[a-z0-9.+-]+"))) << mimeType;
            mimeTypes.insert(mimeType);
        }
        // A type that plays files plays them through a device, and has MIME
        // types for the desktop to hand it those files.
        EXPECT_EQ(ListItems(type->extensions).empty(), ListItems(type->mimeTypes).empty());
    }
    // A multiset keeps duplicates, so a text used twice has a count of 2 and is reported, be it
    // within one type or across two.
    for (const auto *texts : {&keys, &descriptions, &extensions, &mimeTypes})
        for (const std::string &text : *texts)
            EXPECT_EQ(texts->count(text), 1u) << text << " is in two types";
}

TEST(AudioTypes, TheTextsAreTheOnesTheUserKnows)
{
    struct Case {
        const AudioType *type;
        const char *key, *patterns, *description, *defaultExtension, *device;
    };
    // When a type is added to AudioTypes it needs a row here. A null device stands for a type that
    // has none.
    const Case cases[] = {
        {&WaveType, "*.WAV", "*.WAV", "Wave Files (*.WAV)", "WAV", nullptr},
        {&MidiType, "*.MID", "*.MID;*.RMI", "MIDI Files (*.MID;*.RMI)", "MID", "sequencer"},
        {&CdType, "*.CD", "*.CD", "CD Audio", "CD", "cdaudio"},
    };
    for (const AudioType *type : AudioTypes) {
        SCOPED_TRACE(type->filterKey);
        // Looked up by the type's address, so the order of the rows need not follow that of the
        // table.
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [type](const Case &c) { return c.type == type; });
        ASSERT_NE(c, std::end(cases)) << "a type without its case here";
        EXPECT_STREQ(type->filterKey, c->key);
        EXPECT_EQ(ListedPatterns(*type), c->patterns);
        EXPECT_STREQ(type->dialogText, c->description);
        EXPECT_STREQ(DefaultExtension(*type), c->defaultExtension);
        // Null on either side is turned into an empty string first, since a std::string cannot be
        // made from a null pointer.
        EXPECT_EQ(type->mciDevice ? std::string(type->mciDevice) : "", c->device ? c->device : "");
    }
    // CD Audio adds nothing to this text because it has no extensions; the last extension is
    // joined with "or" instead of a comma.
    EXPECT_EQ(PlayedExtensionsText(), ".WAV, .MID or .RMI");
}

// Its device says how a type plays: none, Wave sounds; one that opens files,
// songs; one that plays no files, the disc's tracks.
TEST(AudioTypes, EachTypePlaysAsItsDeviceSays)
{
    EXPECT_EQ(HowItPlays(&WaveType), PlayedAs::Sound);
    EXPECT_EQ(HowItPlays(&MidiType), PlayedAs::Song);
    EXPECT_EQ(HowItPlays(&CdType), PlayedAs::Track);
    EXPECT_EQ(HowItPlays(nullptr), PlayedAs::Nothing);
    // A type outside the table, with a device name no real type uses: it counts as a song because
    // it has both a device and an extension, not because it is MidiType.
    const AudioType songs{"*.SNG", "", ".SNG", "audio/x-song", "Songs (*.SNG)", "someaudio"};
    EXPECT_EQ(HowItPlays(&songs), PlayedAs::Song);
}

TEST(AudioTypes, ListItemsSplitAtEachSemicolon)
{
    using Items = std::vector<std::string>;
    // Empty and null give no items at all, not one empty item. The loops over a type's lists in
    // these tests then simply do nothing for a list without entries.
    EXPECT_EQ(ListItems(""), Items{});
    EXPECT_EQ(ListItems(nullptr), Items{});
    EXPECT_EQ(ListItems("*.WAV"), Items{"*.WAV"});
    EXPECT_EQ(ListItems("a;b;c"), (Items{"a", "b", "c"}));
}

TEST(AudioTypes, AFileIsToldByItsExtensionAlone)
{
    struct Case {
        const char *path;
        const AudioType *type;
    };
    // Only what follows the last dot of the file's own name counts: "song.mid.wav" is a Wave file,
    // "chime.wav.txt" is nothing, and the dot in "folder.wav/readme" belongs to the folder. "wav"
    // has no dot, so it is nothing either.
    for (const Case &c :
         {Case{"chime.wav", &WaveType}, Case{"/a/B.WAV", &WaveType}, Case{"tune.Mid", &MidiType},
          Case{"x/y.rmi", &MidiType}, Case{"song.mid.wav", &WaveType}, Case{".wav", &WaveType},
          Case{"chime.wav.txt", nullptr}, Case{"folder.wav/readme", nullptr}, Case{"wav", nullptr},
          Case{"", nullptr}, Case{"tune.midi", nullptr},
          // CD tracks are no files, and a play list no sound.
          Case{"track.cd", nullptr}, Case{"list.lst", nullptr}}) {
        EXPECT_EQ(AudioTypeOfFile(c.path), c.type) << c.path;
        // For a path of no type c.type is null, so both name checks must answer false.
        EXPECT_EQ(IsWaveName(c.path), c.type == &WaveType) << c.path;
        EXPECT_EQ(IsMidiName(c.path), c.type == &MidiType) << c.path;
    }
}

TEST(AudioTypes, FileFilterNamesTheCurrentTypeWithoutRegardToCase)
{
    // FileFilter is shared by the whole process, so its value is kept here and put back at the
    // end. The checks between are EXPECTs, which do not leave the function, so a failure still
    // reaches the restoring line.
    char saved[FileFilterSize];
    CopyText(saved, FileFilter);
    struct Case {
        const char *filter;
        const AudioType *type;
    };
    // "*.RMI" (a play list's last entry) is a plain pattern, not MIDI.
    for (const Case &c : {Case{"*.WAV", &WaveType}, Case{"*.wav", &WaveType},
                          Case{"*.Mid", &MidiType}, Case{"*.cd", &CdType}, Case{"*.RMI", nullptr},
                          Case{"*.txt", nullptr}, Case{"*", nullptr}, Case{"", nullptr}}) {
        CopyText(FileFilter, c.filter);
        EXPECT_EQ(CurrentAudioType(), c.type) << c.filter;
        EXPECT_EQ(IsWaveType(), c.type == &WaveType) << c.filter;
        EXPECT_EQ(IsMidiType(), c.type == &MidiType) << c.filter;
        EXPECT_EQ(IsCdType(), c.type == &CdType) << c.filter;
    }
    CopyText(FileFilter, saved);
}

TEST(AudioTypes, TheDesktopEntryMetainfoAndMediaControlsOfferTheTablesMimeTypes)
{
    const std::vector<std::string> mimeTypes = SupportedMimeTypes();
    // The order matters: the Wave types come first, then the MIDI ones, and CD Audio adds none.
    // The comparisons below expect the same order in the desktop entry, the metainfo and the media
    // controls.
    EXPECT_EQ(mimeTypes, (std::vector<std::string>{"audio/x-wav", "audio/wav", "audio/vnd.wave",
                                                   "audio/midi", "audio/x-midi"}));

    // Each type is followed by a semicolon, the last one included, as in
    // "MimeType=audio/x-wav;audio/wav;" and so on.
    std::string desktopLine = "MimeType=";
    for (const std::string &mimeType : mimeTypes)
        desktopLine += mimeType + ";";
    std::istringstream desktop(ReadText(DESKTOP_ENTRY));
    // All matching lines are collected, so a second MimeType line fails the comparison just as a
    // missing one does.
    std::vector<std::string> lines;
    for (std::string line; std::getline(desktop, line);)
        if (line.rfind("MimeType=", 0) == 0)
            lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>{desktopLine});

    const std::string metainfo = ReadText(METAINFO);
    // The pattern begins with the line break and four spaces, so an element indented otherwise is
    // not found. It leaves the line break after the element unread, which lets the next line match
    // too.
    const std::regex mediatype("\n    <mediatype>([^<]*)</mediatype>");
    std::vector<std::string> mediatypes;
    for (auto m = std::sregex_iterator(metainfo.begin(), metainfo.end(), mediatype);
         m != std::sregex_iterator(); ++m)
        mediatypes.push_back((*m)[1]);
    EXPECT_EQ(mediatypes, mimeTypes);
    // The list of media types has to start right after the binary's line.
    EXPECT_NE(metainfo.find("<binary>sonabar</binary>\n    <mediatype>"), std::string::npos);

    EXPECT_EQ(TMediaControl::Description().mimeTypes, mimeTypes);
}

TEST(AudioTypes, TheHelpAndTheManualPageNameEveryPlayedExtension)
{
    for (const char *path : {HELP_SOURCE, MANUAL_PAGE_SOURCE}) {
        // Both sides are put in upper case, so the text may write ".wav" or ".WAV".
        const std::string text = Upper(ReadText(path));
        for (const AudioType *type : AudioTypes)
            for (const std::string &extension : ListItems(type->extensions))
                EXPECT_NE(text.find(Upper(extension)), std::string::npos)
                    << path << ": " << extension;
    }
}

using TypeListingTest = PlayListTest;

// A folder holding files of every type and of none: each type lists its own
// files, in the main list and in the editor alike.
TEST_F(TypeListingTest, EachTypeListsExactlyItsOwnFiles)
{
    // "g.txt", "h.midi", "wav" and "i.wav.txt" belong to no type and must be missing from every
    // listing; the mixed case of the others shows that case is ignored.
    for (const char *name : {"a.wav", "B.WAV", "c.mid", "D.RMI", "e.cd", "f.lst", "g.txt", "h.midi",
                             "wav", "i.wav.txt"})
        testsupport::WriteFile(dir.file(name), "x");
    // Folders whose names match a pattern must not be listed as files.
    std::filesystem::create_directory(dir.file("folder.wav"));
    std::filesystem::create_directory(dir.file("folder.mid"));
    // The two tracks last one and two minutes, hence the disc's length of 00:03:00 in the CD
    // listing.
    Disc(2);
    struct Listing {
        std::vector<std::string> main;
        std::string dirLabel;
        std::vector<std::string> editor;
        std::string filesLabel;
    };
    const std::string cwd = GetCurrentDir();
    // For MIDI both lists hold D.RMI, but the main window's label names both patterns and the
    // editor's only "*.MID". For CD the main list puts the disc's tracks before e.cd, while the
    // editor shows e.cd alone.
    const std::map<std::string, Listing> listings = {
        {"*.WAV", {{"a.wav", "B.WAV"}, cwd + "/*.WAV", {"a.wav", "B.WAV"}, cwd + "/*.WAV"}},
        {"*.MID", {{"c.mid", "D.RMI"}, cwd + "/*.MID;*.RMI", {"c.mid", "D.RMI"}, cwd + "/*.MID"}},
        {"*.CD",
         {{"01 = 00:01:00", "02 = 00:02:00", "e.cd"},
          "Audio Compact Disc Length = 00:03:00",
          {"e.cd"},
          cwd + "/*.CD"}},
    };
    for (const AudioType *type : AudioTypes) {
        SCOPED_TRACE(type->filterKey);
        const auto listing = listings.find(type->filterKey);
        ASSERT_NE(listing, listings.end()) << "a type without its listing here";
        // The type is chosen through the settings, so they are written before each Start.
        WriteSettings(std::string("[Sonabar]\nFile Filter=") + type->filterKey + "\n");
        Start();
        EXPECT_EQ(Entries(), listing->second.main);
        EXPECT_EQ(Text(IdDirLabel), listing->second.dirLabel);
        auto *editor = new TPlayListDialog(window, "PlayList");
        // Made as a window instead of being run as a modal dialog, so control comes straight back
        // and the test can read its controls.
        ASSERT_NE(app->MakeWindow(editor), nullptr);
        EXPECT_EQ(ListEntries(editor->FilesBox), listing->second.editor);
        EXPECT_EQ(Text(GetDlgItem(editor->HWindow, IdFilesLabel)), listing->second.filesLabel);
        Close();
    }
}

} // namespace
