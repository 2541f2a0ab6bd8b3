// The main window made the way a normal start makes it, in a folder of its
// own, with the multimedia test clock and a log of what plays.
#pragma once

#include "test_support.h"

#include "app/player_app.h"
#include "mainwindow/player_window.h"
#include "platform/kernel/kernel.h"
#include "platform/mmsystem/mmsystem.h"
#include "platform/mmsystem/testing.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "sample_writers.h"
#include "shared/globals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

// Runs the real application against a temporary folder, a clock moved by hand and a log of play
// events. SetUp leaves no settings and no arguments, so a test writes its settings, media files or
// disc image first and then calls Start. After that it acts as the user through Choose, Press and
// DoubleClick, or moves time with Advance; each of these also handles the messages that result.
// TearDown takes the application down before the sound devices and the observer.
class AppTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testsupport::StartWindows();
        RegisterResources(&ProgramResources());
    }

    void SetUp() override
    {
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        // Static, so the pointers handed over stay valid after SetUp returns.
        static char name[] = "sonabar";
        static char *argv[] = {name, nullptr};
        SetCommandLine(1, argv);
        // Settings left by an earlier test would change how this one starts; removing a file that
        // isn't there is no error.
        std::filesystem::remove(testsupport::SettingsFile());
        UseTestClock(true);
        // Logs the event and the bare file name, so "/tmp/a/song.wav" ends up as "song.wav" and
        // expectations don't depend on the temporary folder. The lambda holds this fixture, so it
        // must be removed before the fixture goes.
        SetPlayObserver([this](const char *event, const char *name) {
            std::lock_guard lock(logMutex);
            log.push_back(std::string(event) + " " +
                          std::filesystem::path(name).filename().string());
        });
    }

    void TearDown() override
    {
        // The application goes first, while the observer and the media files still exist; the
        // files are deleted only with the members, after TearDown.
        app.reset();
        sndPlaySound(nullptr, SND_SYNC);
        mciSendString("close all", nullptr, 0, 0);
        SetPlayObserver({});
        SetModalHook(testsupport::UnexpectedModal);
        unsetenv("SONABAR_CDROM");
    }

    // Call it before Start for the settings to be there when the application is made; SetUp
    // deletes the file.
    void WriteSettings(const std::string &text)
    {
        std::filesystem::create_directories(testsupport::ConfigHome() + "/sonabar");
        testsupport::WriteFile(testsupport::SettingsFile(), text);
    }

    // For a second start call Close first: the assignment to app builds the new application before
    // it destroys the old one.
    TPlayerWindow *Start()
    {
        app = std::make_unique<TPlayerApp>("Sonabar");
        app->CreateMainWindow();
        window = static_cast<TPlayerWindow *>(app->MainWindow);
        // EXPECT, since gtest's ASSERT macros only work in functions returning void.
        EXPECT_NE(window, nullptr);
        app->MainWindow = app->MakeWindow(app->MainWindow);
        EXPECT_NE(app->MainWindow, nullptr);
        return window;
    }

    bool Checked(UINT command) const
    {
        return GetMenuState(GetMenu(window->HWindow), command, MF_BYCOMMAND) & MF_CHECKED;
    }

    std::string Setting(const char *key)
    {
        char value[256];
        // The default text tells a missing key from one stored with an empty value.
        GetPrivateProfileString("Sonabar", key, "<absent>", value, sizeof value, "SONABAR.INI");
        return value;
    }

    // Clears window too, as it would otherwise point into the destroyed application. The folder
    // and settings file stay, so a following Start finds what this run saved.
    void Close()
    {
        app.reset();
        window = nullptr;
    }

    // The entries of the visible list, in order.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < window->FileList->GetCount(); ++i) {
            char text[PATHBUFSIZE];
            window->FileList->GetString(text, i, sizeof text - 1);
            out.emplace_back(text);
        }
        return out;
    }

    std::string Text(HWND h) const
    {
        char text[PATHBUFSIZE];
        GetWindowText(h, text, sizeof text);
        return text;
    }
    // The argument's type picks the overload: an int is a control's id in the main window, an HWND
    // is the window itself.
    std::string Text(int id) const { return Text(GetDlgItem(window->HWindow, id)); }

    // Empties the log as it reads it, so each call gives only what was played since the last one.
    std::vector<std::string> TakeLog()
    {
        std::lock_guard lock(logMutex);
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    // Chooses a command or presses a button as the user would, then runs
    // whatever it posted.
    void Choose(UINT command)
    {
        // A failed ASSERT leaves only this helper, before anything is dispatched; the calling test
        // carries on.
        ASSERT_TRUE(ChooseMenuCommand(window->HWindow, command));
        DispatchPendingMessages();
    }
    void Press(int id)
    {
        ASSERT_TRUE(PressButton(window->HWindow, id));
        DispatchPendingMessages();
    }
    void DoubleClick(int index)
    {
        UserDoubleClickListEntry(window->FileList->HWindow, index);
        DispatchPendingMessages();
    }
    // What the application's loop does with each waiting message, keys
    // through the dialog manager first.
    void RunLoop()
    {
        MSG msg;
        // A handled message may close the window or the application, so both are checked again on
        // every round. WM_QUIT is taken off the queue and ends the loop.
        while (app && app->MainWindow && PeekMessage(&msg, 0, 0, 0, PM_REMOVE) &&
               msg.message != WM_QUIT)
            if (!app->PreFilterMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
    }
    // Moves the test clock on and handles the notifications it brought.
    void Advance(std::uint64_t ms)
    {
        // Moving the clock only brings the notifications; they take effect once dispatched.
        AdvanceTestClock(ms);
        DispatchPendingMessages();
    }

    // Fixture files
    std::string WaveFile(const std::string &name, int ms = 1000)
    {
        const std::string path = dir.file(name);
        // Dividing by 1000.0 keeps fractions of a second: 250 ms is 0.25, where whole-number
        // division would give 0.
        EXPECT_TRUE(samples::WriteWave(path, 0x010002, 22050, 1,
                                       samples::Chime(22050, 1, ms / 1000.0, 440.0)));
        return path;
    }
    // A song of `quarters` quarter notes at 120 beats a minute (0.5 s each).
    std::string MidiFile(const std::string &name, int quarters = 4, bool rmid = false)
    {
        std::vector<samples::Note> notes;
        // With 96 ticks to the quarter, note i starts at tick 96 * i and lasts until the next.
        // Four quarters end at tick 384, which at 500000 microseconds each is 2 seconds.
        for (int i = 0; i < quarters; ++i)
            notes.push_back({static_cast<std::uint32_t>(i * 96), 96, 60, 100});
        std::string smf = samples::MakeMidi(96, {{0, 500000}}, notes);
        const std::string path = dir.file(name);
        EXPECT_TRUE(samples::WriteBytes(path, rmid ? samples::WrapRmid(smf) : smf));
        return path;
    }
    // A disc image of `tracks` tracks, track t lasting t seconds.
    std::string Disc(int tracks)
    {
        std::vector<std::uint32_t> frames;
        // 75 frames make a second, so three tracks have 75, 150 and 225 frames, 6 seconds in all.
        for (int t = 1; t <= tracks; ++t)
            frames.push_back(static_cast<std::uint32_t>(75 * t));
        const std::string cue = samples::WriteCdImage(discDir.path(), "disc", frames);
        setenv("SONABAR_CDROM", cue.c_str(), 1);
        return cue;
    }

    testsupport::TempDir dir;
    // Kept apart from dir, so the image's files don't turn up among the test's own media files.
    testsupport::TempDir discDir;
    std::unique_ptr<TPlayerApp> app;
    // Not owned: app's main window, valid from Start until Close or TearDown.
    TPlayerWindow *window = nullptr;
    std::mutex logMutex;
    std::vector<std::string> log;
};
