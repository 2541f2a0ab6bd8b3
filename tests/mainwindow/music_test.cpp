// Music, the fourth audio type: its menu item, and its files played as songs
// are, heard in the mixer's capture: Play and Stop / Resume, Auto Play's
// chain in order, with Loop and with Random, the media controls' seeks and
// tags, dropped files, Delete File, and files that cannot be played.
#include "app_fixture.h"

#include "dialogs/status_dialog.h"
#include "mainwindow/media_control.h"
#include "platform/shell/shell.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kRate = 48000;
constexpr std::size_t kWindowFrames = kRate / 50; // 20 ms

// The tones the files are made of; each file's tone tells it in the capture.
constexpr double kTones[] = {300, 500, 700, 900, 1100};

class MusicTest : public AppTest
{
protected:
    void TearDown() override
    {
        SetMixerCaptureForTest({});
        AppTest::TearDown();
    }

    // A piece of music in the format its extension names: each tone in turn,
    // toneMs long, at half of full scale.
    std::string Music(const std::string &name, const std::vector<double> &tones, int toneMs = 400,
                      const samples::Tags &tags = {})
    {
        std::vector<std::int16_t> samples;
        for (const double hz : tones)
            for (int i = 0; i < kRate * toneMs / 1000; ++i)
                samples.push_back(std::int16_t(
                    std::lround(16383 * std::sin(2 * std::numbers::pi * hz * i / kRate))));
        const std::string path = dir.file(name);
        const std::size_t dot = name.rfind('.');
        EXPECT_TRUE(samples::WriteWave(path, samples::MusicFormat(name.substr(dot)), kRate, 1,
                                       samples, tags))
            << name;
        return path;
    }

    void StartInMusic(const std::string &extra = "")
    {
        WriteSettings("[Sonabar]\nFile Filter=*.MP3\n" + extra);
        Start();
        TakeLog();
    }

    // Keeps the left channel of everything the mixer renders.
    void Capture()
    {
        heard.clear();
        SetMixerCaptureForTest([this](const float *s, std::size_t n, int channels) {
            for (std::size_t i = 0; i < n; ++i)
                heard.push_back(s[i * std::size_t(channels)]);
        });
    }

    // Time goes on as it does for a user: the window handles each
    // notification as soon as it comes.
    void Play(int ms)
    {
        for (int t = 0; t < ms; t += 10)
            Advance(10);
    }

    // What a stretch of the capture is: the tone that holds nearly all its
    // energy, 0 for silence, -1 for anything else (a change of tone).
    double WindowTone(std::size_t from) const
    {
        double energy = 0;
        for (std::size_t i = from; i < from + kWindowFrames; ++i)
            energy += double(heard[i]) * heard[i];
        if (energy / kWindowFrames < 1e-6)
            return 0;
        for (const double hz : kTones) {
            // Goertzel: the share of the energy at hz.
            const double w = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
            double s1 = 0, s2 = 0;
            for (std::size_t i = from; i < from + kWindowFrames; ++i) {
                const double s0 = heard[i] + w * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const double power = s1 * s1 + s2 * s2 - w * s1 * s2;
            if (2 * power / kWindowFrames / energy > 0.6)
                return hz;
        }
        return -1;
    }

    // The tones heard from frame `from` on, in order, each once for each
    // time it was heard (silence and changes left out).
    std::vector<double> TonesHeard(std::size_t from = 0) const
    {
        std::vector<double> tones;
        double last = 0;
        for (std::size_t at = from; at + kWindowFrames <= heard.size(); at += kWindowFrames) {
            const double tone = WindowTone(at);
            if (tone < 0)
                continue;
            if (tone > 0 && tone != last)
                tones.push_back(tone);
            last = tone;
        }
        return tones;
    }

    // The capture's frames that are not silent, from `from` on.
    std::size_t SoundFrames(std::size_t from = 0) const
    {
        return std::size_t(std::count_if(heard.begin() + std::ptrdiff_t(from), heard.end(),
                                         [](float v) { return std::fabs(v) > 1e-4f; }));
    }

    std::string StopCaption() { return Text(window->StopButton->HWindow); }

    std::vector<float> heard;
};

// The four files of the chain, one of each format, each of its own tone.
const std::map<std::string, double> kChain = {
    {"a.flac", 300}, {"b.ogg", 500}, {"c.opus", 700}, {"d.mp3", 900}};

TEST_F(MusicTest, TheFourthAudioTypeIsCheckedAndWrittenAsTheOthersAre)
{
    // After "&CD", before the separator and the Play List item.
    const MenuPopupTemplate &types = ProgramResources().menus.at(0)->popups.at(1);
    ASSERT_EQ(std::string(types.text), "&Audio Type");
    ASSERT_GE(types.items.size(), 5u);
    EXPECT_EQ(std::string(types.items[3].text), "M&usic");
    EXPECT_EQ(types.items[3].id, UINT(CmMusic));
    EXPECT_EQ(CmMusic, 304);
    EXPECT_EQ(types.items[4].flags, UINT(MF_SEPARATOR));

    for (const auto &[name, hz] : kChain)
        Music(name, {hz});
    WaveFile("chime.wav");
    Start();
    Choose(CmMusic);
    EXPECT_TRUE(Checked(CmMusic));
    EXPECT_FALSE(Checked(CmWave) || Checked(CmMidi) || Checked(CmCd));
    EXPECT_STREQ(FileFilter, "*.MP3");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.flac", "b.ogg", "c.opus", "d.mp3"}));
    EXPECT_EQ(Text(IdCountLabel), "4 Files");
    // Each other type's item unchecks it again.
    for (const UINT other : {UINT(CmWave), UINT(CmMidi), UINT(CmMusic), UINT(CmCd)}) {
        SetModalHook([](const ModalEvent &e) { PressButton(e.hwnd, IDOK); }); // no drive
        Choose(other);
        EXPECT_EQ(Checked(CmMusic), other == UINT(CmMusic)) << other;
    }
    Choose(CmMusic);
    Close();
    EXPECT_EQ(Setting("File Filter"), "*.MP3");
    Start();
    EXPECT_TRUE(Checked(CmMusic));
    EXPECT_EQ(window->FileList->GetCount(), 4);
}

TEST_F(MusicTest, StopIsSilenceAndResumePlaysOnFromWhereItStopped)
{
    Music("piece.flac", {300, 500, 700, 900}, 250);
    StartInMusic();
    Capture();
    DoubleClick(0);
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
    Play(350); // into the second tone
    Press(IdStop);
    EXPECT_EQ(StopCaption(), "Re&sume");
    EXPECT_FALSE(window->StopArmed);
    const std::size_t stopped = heard.size();
    Play(2000); // paused: nothing is heard, no end comes
    EXPECT_EQ(SoundFrames(stopped), 0u);
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
    Press(IdStop);
    EXPECT_EQ(StopCaption(), "&Stop");
    EXPECT_TRUE(window->StopArmed);
    const std::size_t resumed = heard.size();
    Play(1000);
    // The rest of the second tone and what follows it, to the end.
    EXPECT_EQ(TonesHeard(resumed), (std::vector<double>{500, 700, 900}));
    EXPECT_NEAR(double(SoundFrames()) / kRate, 1.0, 0.03);
    EXPECT_FALSE(IsWindowEnabled(window->StopButton->HWindow));
    const auto events = TakeLog();
    EXPECT_NE(std::find(events.begin(), events.end(), "music-close piece.flac"), events.end());
}

TEST_F(MusicTest, AutoPlaysChainIsHeardInOrderOnceAndWithLoop)
{
    for (const auto &[name, hz] : kChain)
        Music(name, {hz});
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "Loop" : "once");
        StartInMusic(loop ? "LOOP=1\n" : "");
        Capture();
        Press(IdAutoPlay);
        EXPECT_TRUE(window->MusicChainActive);
        EXPECT_FALSE(window->MidiChainActive);
        Play(loop ? 2300 : 2000);
        const std::vector<double> once = {300, 500, 700, 900};
        std::vector<double> expected = once;
        if (loop)
            expected.insert(expected.end(), {300, 500});
        EXPECT_EQ(TonesHeard(), expected);
        EXPECT_EQ(window->MusicChainActive, loop);
        EXPECT_EQ(window->FileList->GetSelIndex(), loop ? 1 : 3);
        Close();
        SetMixerCaptureForTest({});
    }
}

TEST_F(MusicTest, RandomPlaysTheShuffledListInItsOrder)
{
    for (const auto &[name, hz] : kChain)
        Music(name, {hz});
    StartInMusic("Random=1\n");
    std::vector<double> listed;
    for (const std::string &entry : Entries())
        listed.push_back(kChain.at(entry));
    std::vector<double> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<double>{300, 500, 700, 900}));
    Capture();
    Press(IdAutoPlay);
    Play(2000);
    EXPECT_EQ(TonesHeard(), listed);
    EXPECT_FALSE(window->MusicChainActive);
}

// Each type's chain is its own: choosing MIDI cuts the music chain, which
// then ends with the piece that plays.
TEST_F(MusicTest, ChoosingAnotherTypeCutsTheChain)
{
    for (const auto &[name, hz] : kChain)
        Music(name, {hz});
    MidiFile("tune.mid");
    StartInMusic();
    Capture();
    Press(IdAutoPlay);
    Play(200);
    Choose(CmMidi);
    EXPECT_FALSE(window->MusicChainActive);
    Play(1500);
    EXPECT_EQ(TonesHeard(), std::vector<double>{300});
}

// The desktop's media controls: the piece's tags (else its name), its
// length, its position, and seeks heard at once, playing or paused.
TEST_F(MusicTest, TheMediaControlsTellTheTagsAndSeek)
{
    Music("tagged.ogg", {300, 500, 700, 900}, 500, {"Abendlied", "Die Glocken", "Bells"});
    Music("plain.mp3", {1100}, 500);
    StartInMusic();
    TMediaControl control(window);
    std::vector<std::pair<std::string, std::string>> events;
    const int listener = AddPlayListener([&](const char *event, const char *name) {
        events.emplace_back(event, mpris::FollowedName(event, name));
    });
    // Runs what a call posted, then lets the control follow what played.
    const auto run = [&] {
        DispatchPendingMessages();
        for (const auto &[event, name] : events)
            control.Follow(event, name);
        events.clear();
    };
    Capture();
    window->FileList->SetSelIndex(1);
    control.Play();
    run();
    mpris::PlayerState now = control.Now();
    EXPECT_EQ(now.status, mpris::PlaybackStatus::Playing);
    EXPECT_EQ(now.title, "Abendlied");
    EXPECT_EQ(now.artist, "Die Glocken");
    EXPECT_EQ(now.album, "Bells");
    EXPECT_EQ(now.length, 2000000);
    EXPECT_TRUE(now.canSeek);
    EXPECT_TRUE(now.canPause);

    Play(200);
    std::size_t mark = heard.size();
    control.Seek(1000000); // 1.2 s: the third tone
    run();
    EXPECT_NEAR(double(control.Position()), 1200000.0, 20000.0);
    Play(200);
    EXPECT_EQ(TonesHeard(mark), std::vector<double>{700});
    EXPECT_EQ(WindowTone(mark), 700); // the first stretch after the seek

    control.Pause();
    run();
    EXPECT_EQ(StopCaption(), "Re&sume");
    mark = heard.size();
    control.SetPosition(600000); // paused, it stays paused there
    run();
    Play(300);
    EXPECT_EQ(SoundFrames(mark), 0u);
    EXPECT_NEAR(double(control.Position()), 600000.0, 20000.0);
    control.Play();
    run();
    Play(300);
    EXPECT_EQ(TonesHeard(mark), std::vector<double>{500});

    // Past its end, it ends as Stop ends it.
    control.Seek(5000000);
    run();
    EXPECT_EQ(control.Now().status, mpris::PlaybackStatus::Stopped);
    mark = heard.size();
    Play(300);
    EXPECT_EQ(SoundFrames(mark), 0u);

    // A file without tags is shown by its name.
    window->FileList->SetSelIndex(0);
    control.Play();
    run();
    now = control.Now();
    EXPECT_EQ(now.title, "plain.mp3");
    EXPECT_EQ(now.artist, "");
    EXPECT_EQ(now.album, "");
    RemovePlayListener(listener);
}

// A music file from outside the list (dropped) plays as a MIDI song does:
// one alone with notify, several in a row with the status dialog's hint
// while each plays; Delete File closes the piece that plays first.
TEST_F(MusicTest, DroppedAndDeletedAsSongsAre)
{
    const std::string one = Music("one.opus", {300});
    const std::string two = Music("two.flac", {500});
    const std::string chime = WaveFile("chime.wav", 200);
    StartInMusic();
    Capture();
    const auto drop = [&](const std::vector<std::string> &paths) {
        std::vector<const char *> names;
        for (const auto &p : paths)
            names.push_back(p.c_str());
        PostMessage(window->HWindow, WM_DROPFILES,
                    MakeDropHandle(names.data(), static_cast<unsigned>(names.size())), 0);
        DispatchPendingMessages();
    };
    drop({one});
    EXPECT_TRUE(IsWindowEnabled(window->StopButton->HWindow));
    Play(600);
    EXPECT_EQ(TonesHeard(), std::vector<double>{300});

    std::vector<std::string> seen;
    SetPlayObserver([&](const char *event, const char *name) {
        const std::string file = std::filesystem::path(name).filename().string();
        if (std::string(event) == "music-play" && window->StatusDlg &&
            IsWindowVisible(window->StatusDlg->HWindow))
            seen.push_back(file + ": " + Text(GetDlgItem(window->StatusDlg->HWindow, IdFileLine)));
        if (std::string(event) == "music-close")
            seen.push_back("closed " + file);
    });
    drop({chime, two, one});
    const std::string hint = "Press CTRL + BREAK to cancel MIDI files.";
    // The one alone was closed at its end; the last of the row stays open.
    EXPECT_EQ(seen, (std::vector<std::string>{"two.flac: " + hint, "closed two.flac",
                                              "one.opus: " + hint}));
    seen.clear();

    SetModalHook([&](const ModalEvent &e) { PressButton(e.hwnd, IDNO); });
    DoubleClick(1); // two.flac
    Press(IdDeleteFile);
    EXPECT_EQ(seen, (std::vector<std::string>{"closed one.opus", "closed two.flac"}));
    EXPECT_TRUE(std::filesystem::exists(two));
    SetPlayObserver({});
}

// Files that are no music a decoder can read, named in a play list: Play
// shows the device's text in the box a song that cannot be opened gets, and
// nothing plays; Auto Play stops at the first, as a song chain does; a piece
// cut short while it plays ends there, and the chain goes on.
TEST_F(MusicTest, FilesThatCannotBePlayedSayWhyAndNothingPlays)
{
    const std::string good = Music("good.mp3", {300});
    const std::string opus = testsupport::ReadFile(Music("real.opus", {500}));
    const std::string mp3 = testsupport::ReadFile(good);
    std::string garbage;
    for (std::uint32_t i = 0, state = 7; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        garbage.push_back(char(state >> 24));
    }
    // A Wave header of 65,535 channels, under a music name.
    std::string channels = testsupport::ReadFile(WaveFile("header.wav", 1000));
    channels[22] = channels[23] = char(0xFF);
    const struct {
        const char *name;
        std::string bytes;
        MCIERROR error;
    } files[] = {
        {"empty.flac", "", MCIERR_WAVE_UNPLAYABLE_FILE},
        {"garbage.ogg", garbage, MCIERR_WAVE_UNPLAYABLE_FILE},
        {"marked.flac", "fLaC" + garbage, MCIERR_WAVE_UNPLAYABLE_FILE},
        {"cut.opus", opus.substr(0, 60), MCIERR_WAVE_UNPLAYABLE_FILE},
        {"cut.mp3", mp3.substr(0, 30), MCIERR_WAVE_UNPLAYABLE_FILE},
        {"channels.oga", channels, MCIERR_WAVE_UNPLAYABLE_FILE},
    };
    std::string list;
    std::vector<std::pair<std::string, MCIERROR>> entries;
    for (const auto &f : files) {
        ASSERT_TRUE(samples::WriteBytes(dir.file(f.name), f.bytes));
        entries.emplace_back(dir.file(f.name), f.error);
    }
    // What is no regular file is never waited on or read.
    ASSERT_EQ(mkfifo(dir.file("fifo.flac").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero.mp3").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("folder.opus").c_str(), 0700), 0);
    for (const char *name : {"fifo.flac", "zero.mp3", "folder.opus", "missing.ogg"})
        entries.emplace_back(dir.file(name), MCIERR_FILE_NOT_FOUND);
    for (const auto &[path, error] : entries)
        list += path + "\r\n";
    list += good + "\r\n"; // the last entry makes the list's type music
    ASSERT_TRUE(samples::WriteBytes(dir.file("hostile.lst"), list));
    WriteSettings("[Sonabar]\nPlaying List=1\nPlay List=" + dir.file("hostile.lst") + "\n");
    Start();
    TakeLog();
    ASSERT_TRUE(Checked(CmMusic));
    std::vector<ModalEvent> boxes;
    SetModalHook([&](const ModalEvent &e) {
        boxes.push_back(e);
        PressButton(e.hwnd, IDOK);
    });
    for (int i = 0; i < int(entries.size()); ++i) {
        SCOPED_TRACE(entries[std::size_t(i)].first);
        boxes.clear();
        window->FileList->SetSelIndex(i);
        Press(IdPlay);
        char text[MciReplySize];
        ASSERT_TRUE(mciGetErrorString(entries[std::size_t(i)].second, text, sizeof text));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, "Sonabar");
        EXPECT_EQ(boxes[0].style, UINT(MB_OK));
        EXPECT_EQ(boxes[0].owner, window->HWindow);
        EXPECT_FALSE(IsWindowEnabled(window->StopButton->HWindow));
        EXPECT_EQ(TakeLog(), std::vector<std::string>{});
    }
    // The good one after them all plays.
    boxes.clear();
    window->FileList->SetSelIndex(int(entries.size()));
    Press(IdPlay);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"music-open good.mp3", "music-play good.mp3"}));

    // Auto Play from the first: its box, and the chain goes no further.
    window->FileList->SetSelIndex(0);
    Press(IdAutoPlay);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(window->MusicChainActive);
    Play(1000);
    EXPECT_EQ(boxes.size(), 1u);
    for (const std::string &e : TakeLog())
        EXPECT_EQ(e.rfind("music-play", 0), std::string::npos) << e;
}

TEST_F(MusicTest, APieceCutShortWhileItPlaysEndsAndTheChainGoesOn)
{
    const std::string first = Music("a.flac", {300}, 1000);
    Music("b.flac", {500});
    StartInMusic();
    Capture();
    Press(IdAutoPlay);
    Play(200);
    ASSERT_EQ(truncate(first.c_str(), off_t(std::filesystem::file_size(first) / 3)), 0);
    Play(1500);
    EXPECT_EQ(TonesHeard(), (std::vector<double>{300, 500}));
    // What was left of the first was heard at most, then the second whole.
    EXPECT_LT(double(SoundFrames()) / kRate, 1.0);
    EXPECT_FALSE(window->MusicChainActive);
}

} // namespace
