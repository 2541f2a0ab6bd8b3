// The program in another language: the main window, its menus, its boxes and
// the Play List editor show the catalogue's texts, and English wherever the
// catalogue has none (the tests' German translates only some).
#include "play_list_fixture.h"

namespace
{

// The language is a member of the fixture, so it is switched before a test body calls Start and
// goes back only after the body and TearDown have run. The window and its menus are thus made
// while German is in force.
class ProgramLanguageTest : public PlayListTest
{
protected:
    // By default item is a command id; with MF_BYPOSITION it is a place counted from 0, which is
    // how the popups of the menu bar are reached.
    std::string MenuText(UINT item, UINT flags = MF_BYCOMMAND) const
    {
        char text[128] = "";
        GetMenuString(GetMenu(window->HWindow), item, text, sizeof text, flags);
        return text;
    }
    testsupport::ScopedLanguage german{"de_DE.UTF-8", testsupport::FixtureCatalogues()};
};

TEST_F(ProgramLanguageTest, TheMainWindowAndItsMenusShowTheCatalogueAndEnglishElsewhere)
{
    // The one file in the folder is the 1 that the count label is expected to show.
    WaveFile("chime.wav");
    Start();
    struct Case {
        std::string shown, expected;
    };
    // "&Auto Play>", "&Audio Type" and "&Random" are texts left in English among translated ones,
    // so the table also fails if a text without a translation comes out empty.
    for (const Case &c : {
             Case{Text(IdChangeDir), "&Verzeichnis wechseln..."},
             Case{Text(IdPlay), ">&Abspielen "},
             Case{Text(IdAutoPlay), ">&Auto Play>"},
             Case{Text(IdStop), "&Halt"},
             Case{Text(IdRecorder), "&Recorder"},
             // Formatted from the string table.
             Case{Text(IdCountLabel), "1 Dateien"},
             // A later copy finds the window by its caption.
             Case{Text(window->HWindow), "Sonabar"},
             Case{MenuText(0, MF_BYPOSITION), "&Optionen"},
             Case{MenuText(1, MF_BYPOSITION), "&Audio Type"},
             Case{MenuText(2, MF_BYPOSITION), "&Hilfe"},
             Case{MenuText(CmLoop), "&Endlos"},
             Case{MenuText(CmRandom), "&Random"},
             Case{MenuText(CmHelpContents), "&Inhalt"},
         })
        EXPECT_EQ(c.shown, c.expected);
}

TEST_F(ProgramLanguageTest, BoxesShowTheCatalogueWithWhatTheyTell)
{
    WaveFile("chime.wav");
    Start();
    // A box of a text as it is, then one the program formats.
    Plan({[](const ModalEvent &e) {
              // Answers the first press, made while no file is selected.
              EXPECT_EQ(e.text, "Keine Datei ausgewählt.");
              EXPECT_EQ(e.caption, "Sonabar");
              ASSERT_TRUE(PressButton(e.hwnd, IDOK));
          },
          [](const ModalEvent &e) {
              // The file's name has to stand inside the translated sentence, so this checks the
              // formatting as well as the lookup.
              EXPECT_EQ(e.text, "chime.wav löschen?");
              EXPECT_EQ(e.caption, "Bestätigung");
              // No keeps the file, which the check after the second press relies on.
              ASSERT_TRUE(PressButton(e.hwnd, IDNO));
          }});
    Press(IdDeleteFile);
    // With entry 0 selected, the same button now asks about chime.wav and reaches the second
    // handler.
    window->FileList->SetSelIndex(0);
    Press(IdDeleteFile);
    EXPECT_TRUE(testsupport::FileExists(dir.file("chime.wav")));
}

TEST_F(ProgramLanguageTest, TheStopButtonsCaptionsComeFromTheCatalogue)
{
    MidiFile("song.mid");
    // Written before Start so that the program comes up listing MIDI files, and entry 0 is
    // song.mid.
    WriteSettings("[Sonabar]\nFile Filter=*.MID\n");
    Start();
    DoubleClick(0);
    Advance(500);
    Press(IdStop);
    // The button changes its caption at run time, so this text is looked up after the window was
    // made, unlike the first "&Halt".
    EXPECT_EQ(Text(IdStop), "&Weiter");
    // Resumed by the button whatever its caption says.
    Press(IdStop);
    EXPECT_EQ(Text(IdStop), "&Halt");
}

TEST_F(ProgramLanguageTest, ThePlayListEditorShowsTheCatalogueAndEnglishElsewhere)
{
    Start();
    // The handler is planned before the menu command, since the editor is modal and Choose returns
    // only once the handler has closed it with OK.
    Plan({[](const ModalEvent &e) {
        EXPECT_EQ(e.text, "Wiedergabeliste");
        char text[128];
        GetWindowText(GetDlgItem(e.hwnd, IdAddToList), text, sizeof text);
        EXPECT_STREQ(text, "Zur &Liste hinzufügen");
        GetWindowText(GetDlgItem(e.hwnd, IdClearList), text, sizeof text);
        EXPECT_STREQ(text, "&Clear List");
        ASSERT_TRUE(PressButton(e.hwnd, IDOK));
    }});
    Choose(CmPlayList);
}

// In C, POSIX and US English every text is the template's, byte for byte,
// whatever catalogues lie beside the program.
class EnglishTest : public PlayListTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(EnglishTest, EveryTextOfTheMainWindowAndItsMenusIsTheTemplates)
{
    // The fixture's catalogue does hold German texts, so reading it in one of these locales would
    // show up as a difference from the template.
    for (const std::string &catalogues :
         {testsupport::BuiltCatalogues(), testsupport::FixtureCatalogues()}) {
        SCOPED_TRACE(catalogues);
        // Lives for one round: the window is closed at the round's end before the language goes
        // back, and the next round starts a new window under the other folder.
        testsupport::ScopedLanguage english(GetParam(), catalogues);
        Start();
        const DialogTemplate *main = FindDialogTemplate("SONABAR");
        // An ASSERT, because main is dereferenced from here on.
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(Text(window->HWindow), main->caption);
        for (const ControlTemplate &control : main->controls) {
            // The two labels left out get their texts at run time; the count is checked on its own
            // below, at 0 because this test writes no files.
            if (control.id > 0 && control.id != IdCountLabel && control.id != IdDirLabel) {
                EXPECT_EQ(Text(control.id), control.text);
            }
        }
        EXPECT_EQ(Text(IdCountLabel), "0 Files");
        const MenuTemplate &menu = *ProgramResources().menus.front();
        for (std::size_t i = 0; i < menu.popups.size(); ++i) {
            char text[128] = "";
            GetMenuString(GetMenu(window->HWindow), static_cast<UINT>(i), text, sizeof text,
                          MF_BYPOSITION);
            EXPECT_STREQ(text, menu.popups[i].text);
            for (const MenuItemTemplate &item : menu.popups[i].items) {
                // An item without a text has no string to compare with.
                if (!item.text)
                    continue;
                GetMenuString(GetMenu(window->HWindow), item.id, text, sizeof text, MF_BYCOMMAND);
                EXPECT_STREQ(text, item.text);
            }
        }
        Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, EnglishTest,
                         ::testing::Values("C", "POSIX", "C.UTF-8", "en_US.UTF-8"),
                         [](const auto &info) {
                             std::string name = info.param;
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name, so "en_US.UTF-8" becomes "enUSUTF8" and "C.UTF-8"
                             // becomes "CUTF8", which still differs from "C".
                             std::erase_if(name, [](char c) { return !std::isalnum(c); });
                             return name;
                         });

} // namespace
