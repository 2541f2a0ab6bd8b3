// Start-up benchmark of the whole program, run from outside as a user starts it.
//
// One run, interleaved rounds (the programs take turns in a rotating order, so
// a change in the machine's load hits all of them alike):
//   - start: from fork to the first top-level window mapped on a private Xvfb
//     (the X server's MapNotify, waited for on the connection, not polled),
//     then at +2 s the resident set, PSS, private memory and the number of
//     shared libraries mapped; for sonabar, the bare Qt window program built
//     beside this tool (alone, and with a few widgets that show text, which
//     pay for the fonts) and, when it is installed, audacious;
//   - hidden play (SHOW=0 and a Wave file on the command line): from fork to
//     the first non-silent byte SDL's disk driver writes into a FIFO;
//   - MIDI: CPU (user + system) to play a 60 s song, hidden, through the disk
//     driver as fast as it goes, against `fluidsynth -F` on the same song and
//     SoundFont at the same rate;
//   - MIDI in real time: the same for a 12 s and a 5 min song (--long-song
//     sets its seconds), the disk driver paced as a sound card paces it (its
//     own delay per block), with the CPU per second of sound between the two;
//   - the shared libraries of a hidden Wave play, counted at its first sound;
//   - window: with the window shown and its 60 s start-up song playing, the
//     process's wake-ups a second (voluntary context switches of all its
//     threads, from +2 s to +7 s after the window maps), through the disk
//     driver paced as a card; and Play (Alt+P, sent by xdotool; timed from
//     the key press, which this tool's connection is sent beside the window)
//     to the first sample above -80 dB of the selected Wave file, with
//     nothing playing and beside a silent song;
//   - the help viewer's start: sonabar-help showing its contents
//     topic, to its first mapped window and the same figures at +2 s, against
//     the bare Qt window program with the viewer's widgets (a tool bar with a
//     search box, a topic list and a text view showing a page);
//   - later: a later copy with no file, started while a window runs, from
//     fork to its exit, having raised the window, and its peak resident set.
// --compare puts the other build into the MIDI, later and window rounds too.
// Medians of every figure and their ratios, all from this one run.
//
// Every start also gets a private session bus (dbus-daemon, when installed),
// as on a desktop, and its CPU (user + system, all threads) at +2 s.
//
// --compare PATH adds another build of sonabar to the start rounds ("other"),
// so a change is measured against its base in the same run; --compare-viewer
// PATH does the same for the help viewer ("other viewer").
//
// Usage: startbench [--rounds N] [--display N] [--sonabar PATH] [--compare PATH]
//                   [--viewer PATH] [--compare-viewer PATH] [--bare PATH]
//                   [--only start,hidden,later,midi,realtime,window,help]
//                   [--long-song SECONDS]
#include "sample_writers.h"
#include "support/desktop.h"
#include "support/run_figures.h"

#include <sndfile.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

using namespace bench;

// ---- what /proc tells about a running program ------------------------------

struct Memory {
    double rssMb = 0, pssMb = 0, privateMb = 0, cpuMs = 0;
    int libraries = 0;
};

int CountLibraries(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libs;
    std::string line;
    while (std::getline(in, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const std::string name = fs::path(path).filename().string();
        if (name.find(".so") != std::string::npos)
            libs.insert(path);
    }
    return int(libs.size());
}

Memory ReadMemory(pid_t pid)
{
    const std::string base = "/proc/" + std::to_string(pid);
    Memory m;
    m.rssMb = KbField(base + "/status", "VmRSS:") / 1024.0;
    m.pssMb = KbField(base + "/smaps_rollup", "Pss:") / 1024.0;
    m.privateMb = (KbField(base + "/smaps_rollup", "Private_Clean:") +
                   KbField(base + "/smaps_rollup", "Private_Dirty:")) /
                  1024.0;
    m.libraries = CountLibraries(pid);
    m.cpuMs = CpuMs(pid);
    return m;
}

// ---- the figures -----------------------------------------------------------

struct Series {
    std::map<std::string, std::vector<double>> values;
    void Add(const std::string &key, double v) { values[key].push_back(v); }
    double Med(const std::string &key) const
    {
        auto it = values.find(key);
        return it == values.end() ? 0 : Median(it->second);
    }
    std::size_t Count(const std::string &key) const
    {
        auto it = values.find(key);
        return it == values.end() ? 0 : it->second.size();
    }
};

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// ---- the fixtures ----------------------------------------------------------

struct Fixtures {
    std::string root;
    std::string soundFont;
    std::string musicDir;     // the folder the window lists
    std::string wave;         // 1 s of steady sound
    std::string song;         // 60 s of chords
    std::string shortSong;    // 12 s of them
    std::string longSong;     // 5 min of them (or --long-song)
    std::string silentSong;   // 60 s without a note
    std::string warmConfig;   // settings of a normal run
    std::string hiddenConfig; // SHOW=0
    std::string fifo;

    void Make(std::uint32_t longSeconds)
    {
        root = MakeRunFolder("startbench");
        if (root.empty())
            Die("mkdtemp failed");
        musicDir = root + "/music";
        fs::create_directories(musicDir);
        wave = musicDir + "/steady.wav";
        if (!WriteSteadyWave(wave))
            Die("cannot write " + wave);
        for (int i = 0; i < 20; ++i)
            samples::WriteWave(musicDir + "/chime" + std::to_string(i) + ".wav",
                               SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                               samples::Chime(22050, 1, 0.2, 440 + 20 * i));
        song = ChordSong("minute.mid", 60);
        shortSong = ChordSong("short.mid", 12);
        longSong = ChordSong("long.mid", longSeconds);
        silentSong = musicDir + "/silent.mid";
        if (!samples::WriteBytes(silentSong,
                                 samples::MakeMidi(480, {{0, 500000}}, {}, 0, 120 * 480)))
            Die("cannot write " + silentSong);

        warmConfig = root + "/config-warm";
        hiddenConfig = root + "/config-hidden";
        WriteSettings(warmConfig, "SHOW=1\nPath=" + musicDir + "\nFile Filter=*.WAV\n");
        WriteSettings(hiddenConfig, "SHOW=0\nPath=" + musicDir + "\nFile Filter=*.WAV\n");
        fifo = root + "/sound.fifo";
        if (mkfifo(fifo.c_str(), 0600) != 0)
            Die("mkfifo failed");

        for (const char *sf :
             {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
              "/usr/share/sounds/sf2/TimGM6mb.sf2"})
            if (access(sf, R_OK) == 0) {
                soundFont = fs::canonical(sf).string();
                break;
            }
    }

    // Two beats a second of four-note chords on four channels.
    std::string ChordSong(const std::string &name, std::uint32_t seconds) const
    {
        std::vector<samples::Note> notes;
        for (std::uint32_t beat = 0; beat < 2 * seconds; ++beat)
            for (std::uint8_t k = 0; k < 4; ++k)
                notes.push_back({beat * 480, 460, std::uint8_t(48 + (beat % 12) + k * 4),
                                 std::uint8_t(70 + 10 * k), k});
        const std::string path = musicDir + "/" + name;
        samples::WriteBytes(path, samples::MakeMidi(480, {{0, 500000}}, notes));
        return path;
    }

    static void WriteSettings(const std::string &dir, const std::string &body)
    {
        fs::create_directories(dir + "/sonabar");
        std::ofstream(dir + "/sonabar/SONABAR.INI") << "[Sonabar]\n" << body;
    }

    // A runtime folder of its own for every start: no lock or socket is left
    // from the program killed before.
    std::string FreshRuntime() const
    {
        std::string tmpl = root + "/run-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            Die("mkdtemp failed");
        return tmpl;
    }
};

// ---- the measurements ------------------------------------------------------

struct Program {
    std::string label;
    std::vector<std::string> argv;
    bool viewer = false; // of the help viewer's rounds, not the player's
};

struct StartFigures {
    double mapMs = 0;
    Memory memory;
};

std::optional<StartFigures> MeasureStart(XServer &x, const SessionBus &bus, const Fixtures &f,
                                         const Program &p)
{
    const std::string runtime = f.FreshRuntime();
    std::map<std::string, std::string> extra = {{"DISPLAY", x.display},
                                                {"XDG_CONFIG_HOME", f.warmConfig},
                                                {"XDG_RUNTIME_DIR", runtime},
                                                {"SDL_AUDIODRIVER", "dummy"},
                                                {"SONABAR_SOUNDFONT", f.soundFont}};
    if (!bus.address.empty())
        extra["DBUS_SESSION_BUS_ADDRESS"] = bus.address;
    const auto env = ChildEnv(extra);
    x.Drain();
    const Spawned s = Spawn(p.argv, env, f.musicDir, true);
    const auto mapped = x.WaitForMap(s.pid, s.start + std::chrono::seconds(10));
    std::optional<StartFigures> out;
    if (mapped) {
        StartFigures fig;
        fig.mapMs = std::chrono::duration<double, std::milli>(*mapped - s.start).count();
        std::this_thread::sleep_until(s.start + std::chrono::seconds(2));
        fig.memory = ReadMemory(s.pid);
        out = fig;
    }
    Stop(s.pid);
    fs::remove_all(runtime);
    return out;
}

struct HiddenFigures {
    double firstSoundMs = 0;
    int libraries = 0;
};

// Hidden play of the steady Wave file: its first non-silent byte in the FIFO
// the disk driver writes (the driver opens it only when the sound starts).
std::optional<HiddenFigures> MeasureHiddenPlay(XServer &x, const Fixtures &f,
                                               const std::string &sonabar)
{
    const std::string runtime = f.FreshRuntime();
    const auto env = ChildEnv({{"DISPLAY", x.display},
                               {"XDG_CONFIG_HOME", f.hiddenConfig},
                               {"XDG_RUNTIME_DIR", runtime},
                               {"SDL_AUDIODRIVER", "disk"},
                               {"SDL_DISKAUDIOFILE", f.fifo},
                               {"SDL_DISKAUDIODELAY", "0"},
                               {"SONABAR_SOUNDFONT", f.soundFont}});
    // Open for reading first, so the driver's open for writing does not block.
    const int fd = open(f.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Die("cannot open the FIFO");
    const Spawned s = Spawn({sonabar, f.wave}, env, f.musicDir, true);
    std::optional<HiddenFigures> out;
    const auto deadline = s.start + std::chrono::seconds(10);
    bool writerSeen = false;
    char buf[65536];
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) {
            if (waitpid(s.pid, nullptr, WNOHANG) == s.pid) {
                close(fd);
                fs::remove_all(runtime);
                return out;
            }
            continue;
        }
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            writerSeen = true;
            if (!out && std::any_of(buf, buf + n, [](char c) { return c != 0; })) {
                HiddenFigures fig;
                fig.firstSoundMs = MsSince(s.start);
                fig.libraries = CountLibraries(s.pid);
                out = fig;
            }
        } else if (n == 0 && writerSeen) {
            break; // the driver closed the FIFO: the play is over
        }
    }
    close(fd);
    // A hidden Wave play ends by itself once its sound has gone out.
    for (int i = 0; i < 500 && waitpid(s.pid, nullptr, WNOHANG) != s.pid; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Stop(s.pid);
    fs::remove_all(runtime);
    return out;
}

struct LaterFigures {
    double exitMs = 0;
    double peakRssMb = 0;
};

// A later copy with no file: it raises the running window and ends.  The
// first copy is started for it and ended after.
std::optional<LaterFigures> MeasureLaterCopy(XServer &x, const Fixtures &f,
                                             const std::string &program)
{
    const std::string runtime = f.FreshRuntime();
    const auto env = ChildEnv({{"DISPLAY", x.display},
                               {"XDG_CONFIG_HOME", f.warmConfig},
                               {"XDG_RUNTIME_DIR", runtime},
                               {"SDL_AUDIODRIVER", "dummy"}});
    x.Drain();
    const Spawned first = Spawn({program}, env, f.musicDir, true);
    std::optional<LaterFigures> out;
    if (x.WaitForMap(first.pid, first.start + std::chrono::seconds(10))) {
        const Spawned later = Spawn({program}, env, f.musicDir, true);
        int status = 0;
        rusage usage{};
        if (wait4(later.pid, &status, 0, &usage) == later.pid && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0)
            out = LaterFigures{MsSince(later.start), double(usage.ru_maxrss) / 1024.0};
    }
    Stop(first.pid);
    fs::remove_all(runtime);
    return out;
}

// Voluntary context switches of every thread so far: each is a sleep that
// ended, a wake-up.
double WakeUps(pid_t pid)
{
    double n = 0;
    std::error_code ec;
    for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        n += KbField((task.path() / "status").string(), "voluntary_ctxt_switches:");
    return n;
}

// The environment of a shown window whose sound the disk driver writes to
// `sound`, paced as a card plays (its own delay per block).
std::vector<std::string> WindowEnv(const XServer &x, const Fixtures &f, const std::string &runtime,
                                   const std::string &sound)
{
    return ChildEnv({{"DISPLAY", x.display},
                     {"XDG_CONFIG_HOME", f.warmConfig},
                     {"XDG_RUNTIME_DIR", runtime},
                     {"SDL_AUDIODRIVER", "disk"},
                     {"SDL_DISKAUDIOFILE", sound},
                     {"SONABAR_SOUNDFONT", f.soundFont}});
}

// Wake-ups a second while the window's start-up song plays.
std::optional<double> MeasureWindowWakeUps(XServer &x, const Fixtures &f,
                                           const std::string &program)
{
    const std::string runtime = f.FreshRuntime();
    x.Drain();
    const Spawned s =
        Spawn({program, f.song}, WindowEnv(x, f, runtime, "/dev/null"), f.musicDir, true);
    std::optional<double> out;
    if (const auto mapped = x.WaitForMap(s.pid, s.start + std::chrono::seconds(10))) {
        std::this_thread::sleep_until(*mapped + std::chrono::seconds(2));
        const double before = WakeUps(s.pid);
        std::this_thread::sleep_until(*mapped + std::chrono::seconds(7));
        out = (WakeUps(s.pid) - before) / 5.0;
    }
    Stop(s.pid);
    fs::remove_all(runtime);
    return out;
}

struct PlayFigures {
    double fromKeyMs = 0;     // from the key press the window is sent
    double fromXdotoolMs = 0; // from xdotool's start: its own start is in it
};

// Play pressed in the shown window (the list's first Wave file is selected)
// to the first non-silent sample the disk driver writes into the FIFO; with
// `song`, a silent song started with the window plays meanwhile.
std::optional<PlayFigures> MeasureWindowPlay(XServer &x, const Fixtures &f,
                                             const std::string &program, bool song)
{
    const std::string runtime = f.FreshRuntime();
    const int fd = open(f.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Die("cannot open the FIFO");
    std::vector<std::string> argv = {program};
    if (song)
        argv.push_back(f.silentSong);
    x.Drain();
    const Spawned s = Spawn(argv, WindowEnv(x, f, runtime, f.fifo), f.musicDir, true);
    std::optional<PlayFigures> out;
    float buf[16384];
    pid_t xdotool = -1;
    std::optional<Clock::time_point> sent, pressed;
    // Reads what is written until `until`, noting when xdotool ends; true
    // once a sample is heard (a song's own silence is a hum far below it).
    const auto readUntil = [&](Clock::time_point until, Clock::time_point &heard) {
        while (Clock::now() < until) {
            if (xdotool > 0 && !sent && waitpid(xdotool, nullptr, WNOHANG) == xdotool)
                sent = Clock::now();
            while (xcb_generic_event_t *ev = xcb_poll_for_event(x.conn)) {
                if ((ev->response_type & 0x7f) == XCB_KEY_PRESS && !pressed)
                    pressed = Clock::now();
                free(ev);
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1) <= 0)
                continue;
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0 && std::any_of(buf, buf + n / ssize_t(sizeof(float)),
                                     [](float v) { return std::fabs(v) > 1e-4f; })) {
                heard = Clock::now();
                return true;
            }
        }
        return false;
    };
    Clock::time_point heard;
    if (const auto mapped = x.WaitForMap(s.pid, s.start + std::chrono::seconds(10))) {
        // Settled: the song's output runs, the first start's work is done.
        if (!readUntil(*mapped + std::chrono::milliseconds(1500), heard)) {
            // The key reaches this connection as it reaches the window.
            const auto focus =
                xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr);
            const uint32_t keys = XCB_EVENT_MASK_KEY_PRESS;
            if (focus)
                xcb_request_check(x.conn, xcb_change_window_attributes_checked(
                                              x.conn, focus->focus, XCB_CW_EVENT_MASK, &keys));
            free(focus);
            Clock::time_point key;
            xdotool = StartProgram({Which("xdotool"), "key", "alt+p"},
                                   ChildEnv({{"DISPLAY", x.display}}), "", true, key);
            const bool played = readUntil(key + std::chrono::seconds(3), heard);
            if (!sent) {
                waitpid(xdotool, nullptr, 0);
                sent = Clock::now();
            }
            if (played && pressed)
                out = PlayFigures{Ms(heard - *pressed), Ms(heard - key)};
        }
    }
    Stop(s.pid);
    close(fd);
    fs::remove_all(runtime);
    return out;
}

// User + system CPU seconds of a program run to its end.
std::optional<double> MeasureCpu(const std::vector<std::string> &argv,
                                 const std::vector<std::string> &env, const std::string &dir)
{
    const Spawned s = Spawn(argv, env, dir, true);
    int status = 0;
    rusage ru{};
    if (wait4(s.pid, &status, 0, &ru) != s.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Seconds of 48 kHz stereo float in a raw file (then removed).
double RenderedSeconds(const std::string &path)
{
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    fs::remove(path, ec);
    return ec ? 0 : double(bytes) / (48000.0 * 2 * sizeof(float));
}

// Paced: the disk driver waits its own delay after each block.
std::optional<double> MeasureSonabarMidi(XServer &x, const Fixtures &f, const std::string &sonabar,
                                         const std::string &song, bool paced, double &rendered)
{
    const std::string out = f.root + "/midi-sonabar.raw";
    const std::string runtime = f.FreshRuntime();
    std::map<std::string, std::string> vars = {
        {"DISPLAY", x.display},       {"XDG_CONFIG_HOME", f.hiddenConfig},
        {"XDG_RUNTIME_DIR", runtime}, {"SDL_AUDIODRIVER", "disk"},
        {"SDL_DISKAUDIOFILE", out},   {"SONABAR_SOUNDFONT", f.soundFont}};
    if (!paced)
        vars["SDL_DISKAUDIODELAY"] = "0";
    auto cpu = MeasureCpu({sonabar, song}, ChildEnv(vars), f.musicDir);
    rendered = RenderedSeconds(out);
    fs::remove_all(runtime);
    return cpu;
}

std::optional<double> MeasureFluidSynthMidi(const Fixtures &f, const std::string &fluidsynth,
                                            const std::string &song, double &rendered)
{
    // The layer renders 48 kHz stereo float; so does this.
    const std::string out = f.root + "/midi-fluidsynth.raw";
    auto cpu = MeasureCpu({fluidsynth, "-n", "-i", "-q", "-r", "48000", "-O", "float", "-T", "raw",
                           "-F", out, f.soundFont, song},
                          ChildEnv({}), f.musicDir);
    rendered = RenderedSeconds(out);
    return cpu;
}

void PrintRow(const char *what, const std::vector<std::string> &cells)
{
    std::printf("%-34s", what);
    for (const auto &c : cells)
        std::printf(" %16s", c.c_str());
    std::printf("\n");
}

std::string Fmt(const char *fmt, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 21;
    std::string sonabar = SONABAR_BINARY;
    std::string bare = DirOfSelf() + "/bare_window";
    std::string only = "start,hidden,later,midi,help"; // realtime only when asked: 5 min a round
    std::uint32_t longSeconds = 300;
    int display = -1;
    std::string compared;
    std::string helpViewer = SONABAR_HELP_BINARY;
    std::string comparedHelp;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--display" && i + 1 < argc)
            display = std::atoi(argv[++i]);
        else if (a == "--compare" && i + 1 < argc)
            compared = argv[++i];
        else if (a == "--sonabar" && i + 1 < argc)
            sonabar = argv[++i];
        else if (a == "--viewer" && i + 1 < argc)
            helpViewer = argv[++i];
        else if (a == "--compare-viewer" && i + 1 < argc)
            comparedHelp = argv[++i];
        else if (a == "--bare" && i + 1 < argc)
            bare = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--long-song" && i + 1 < argc)
            longSeconds = std::uint32_t(std::max(13, std::atoi(argv[++i])));
        else
            Die("usage: startbench [--rounds N] [--display N] [--sonabar PATH] [--compare PATH] "
                "[--viewer PATH] [--compare-viewer PATH] [--bare PATH] "
                "[--only start,hidden,later,midi,realtime,window,help] [--long-song SECONDS]");
    }
    const bool doStart = only.find("start") != std::string::npos;
    const bool doHidden = only.find("hidden") != std::string::npos;
    const bool doMidi = only.find("midi") != std::string::npos;
    const bool doRealTime = only.find("realtime") != std::string::npos;
    const bool doViewer = only.find("help") != std::string::npos;
    const bool doWindow = only.find("window") != std::string::npos;
    const bool doLater = only.find("later") != std::string::npos;
    signal(SIGPIPE, SIG_IGN);

    Fixtures f;
    f.Make(longSeconds);
    XServer x;
    x.Start(display);
    SessionBus bus;
    if (doStart || doViewer)
        bus.Start();

    std::vector<Program> programs;
    if (doStart) {
        programs = {{"sonabar", {sonabar}},
                    {"bare Qt", {bare}},
                    {"Qt+text", {bare, "--text"}},
                    {"Qt same", {bare, "--same"}}};
        if (!compared.empty())
            programs.push_back({"other", {compared}});
        if (const std::string aud = Which("audacious"); !aud.empty())
            programs.push_back({"audacious", {aud}});
    }
    if (doViewer) {
        // Each finds the help file built beside it.
        programs.push_back({"viewer", {helpViewer, "--contents"}, true});
        programs.push_back({"viewer floor", {bare, "--viewer"}, true});
        if (!comparedHelp.empty())
            programs.push_back({"other viewer", {comparedHelp, "--contents"}, true});
    }
    const std::string fluidsynth = Which("fluidsynth");
    if (doMidi && (fluidsynth.empty() || f.soundFont.empty()))
        std::fprintf(stderr, "startbench: no fluidsynth or no SoundFont: MIDI figures skipped\n");

    const std::string loadBefore = LoadAverage();
    // Warm-up: page cache, font cache and the settings written once.
    for (const auto &p : programs)
        MeasureStart(x, bus, f, p);
    if (doHidden)
        MeasureHiddenPlay(x, f, sonabar);

    Series series;
    int failures = 0;
    const auto failed = [&](const std::string &what) {
        ++failures;
        std::fprintf(stderr, "startbench: %s\n", what.c_str());
    };
    // The builds the MIDI and window rounds run: sonabar, and the other one.
    std::vector<std::pair<std::string, std::string>> builds = {{"sonabar", sonabar}};
    if (!compared.empty())
        builds.push_back({"other", compared});
    const bool withFluidSynth = !fluidsynth.empty() && !f.soundFont.empty();
    // One measurement of a round each.
    std::vector<std::function<void()>> tasks;
    // The start rounds and the help viewer's: every program in programs.
    for (const auto &p : programs)
        tasks.push_back([&] {
            if (auto fig = MeasureStart(x, bus, f, p)) {
                series.Add(p.label + ".map", fig->mapMs);
                series.Add(p.label + ".rss", fig->memory.rssMb);
                series.Add(p.label + ".pss", fig->memory.pssMb);
                series.Add(p.label + ".private", fig->memory.privateMb);
                series.Add(p.label + ".libs", fig->memory.libraries);
                series.Add(p.label + ".cpu", fig->memory.cpuMs);
            } else {
                failed(p.label + " mapped no window");
            }
        });
    if (doHidden)
        tasks.push_back([&] {
            if (auto fig = MeasureHiddenPlay(x, f, sonabar)) {
                series.Add("hidden.first", fig->firstSoundMs);
                series.Add("hidden.libs", fig->libraries);
            } else {
                failed("hidden play gave no sound");
            }
        });
    // key: what is measured, "midi" or "rt"; its seconds written are key.s.
    const auto midiTask = [&](const std::string &key, const std::string &who,
                              const std::string &song, bool paced) {
        tasks.push_back([&, key, who, song, paced] {
            double rendered = 0;
            auto cpu = who == "fluidsynth"
                           ? MeasureFluidSynthMidi(f, fluidsynth, song, rendered)
                           : MeasureSonabarMidi(x, f, who == "sonabar" ? sonabar : compared, song,
                                                paced, rendered);
            if (cpu)
                series.Add(key, *cpu), series.Add(key + ".s", rendered);
            else
                failed(key + " failed");
        });
    };
    std::vector<std::string> midiPlayers;
    for (const auto &b : builds)
        midiPlayers.push_back(b.first);
    midiPlayers.push_back("fluidsynth");
    if (doMidi && withFluidSynth)
        for (const auto &who : midiPlayers)
            midiTask("midi." + who, who, f.song, false);
    if (doRealTime && withFluidSynth)
        for (const auto &who : midiPlayers) {
            midiTask("rt." + who + ".12", who, f.shortSong, true);
            midiTask("rt." + who + ".long", who, f.longSong, true);
        }
    if (doLater)
        for (const auto &[label, path] : builds)
            tasks.push_back([&, label = label, path = path] {
                if (auto fig = MeasureLaterCopy(x, f, path)) {
                    series.Add("later.exit." + label, fig->exitMs);
                    series.Add("later.rss." + label, fig->peakRssMb);
                } else {
                    failed(label + ": the later copy did not end well");
                }
            });
    if (doWindow)
        for (const auto &[label, path] : builds) {
            tasks.push_back([&, label = label, path = path] {
                if (auto n = MeasureWindowWakeUps(x, f, path))
                    series.Add("window.wake." + label, *n);
                else
                    failed(label + ": the window's song gave no figure");
            });
            for (const bool song : {false, true})
                tasks.push_back([&, label = label, path = path, song] {
                    const std::string key =
                        "window.play" + std::string(song ? ".song." : ".") + label;
                    if (auto fig = MeasureWindowPlay(x, f, path, song)) {
                        series.Add(key, fig->fromKeyMs);
                        series.Add(key + ".xdotool", fig->fromXdotoolMs);
                    } else {
                        failed(key + ": Play gave no sound");
                    }
                });
        }
    for (int r = 0; r < rounds && !tasks.empty(); ++r) {
        // Every round starts with another measurement.
        std::vector<std::size_t> order(tasks.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::rotate(order.begin(), order.begin() + std::ptrdiff_t(std::size_t(r) % order.size()),
                    order.end());
        for (std::size_t which : order)
            tasks[which]();
    }
    const std::string loadAfter = LoadAverage();
    x.Stop();
    bus.Stop();

    std::printf("startbench: %d rounds, %ld CPUs, load average %s before, %s after\n", rounds,
                sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), loadAfter.c_str());
    // One table of start figures: the programs of one kind, then the ratios
    // named as {subject, floor} pairs.
    const auto startTable = [&](const char *title, bool viewer,
                                const std::vector<std::pair<std::string, std::string>> &ratios) {
        std::vector<const Program *> shown;
        for (const auto &p : programs)
            if (p.viewer == viewer)
                shown.push_back(&p);
        std::vector<std::string> head;
        for (const Program *p : shown)
            head.push_back(p->label);
        for (const auto &[subject, floor] : ratios)
            head.push_back(subject + "/" + floor);
        PrintRow(title, head);
        const auto row = [&](const char *what, const std::string &key, const char *fmt) {
            std::vector<std::string> cells;
            for (const Program *p : shown)
                cells.push_back(Fmt(fmt, series.Med(p->label + key)) + " (" +
                                std::to_string(series.Count(p->label + key)) + ")");
            for (const auto &[subject, floor] : ratios) {
                const double b = series.Med(floor + key);
                cells.push_back(b > 0 ? Fmt("%.2fx", series.Med(subject + key) / b) : "-");
            }
            PrintRow(what, cells);
        };
        row("  first mapped window, ms", ".map", "%.1f");
        row("  CPU at +2 s, ms", ".cpu", "%.1f");
        row("  RSS at +2 s, MB", ".rss", "%.1f");
        row("  PSS at +2 s, MB", ".pss", "%.1f");
        row("  private at +2 s, MB", ".private", "%.1f");
        row("  shared libraries at +2 s", ".libs", "%.0f");
    };
    if (doStart) {
        std::vector<std::pair<std::string, std::string>> ratios = {
            {"sonabar", "bare Qt"}, {"sonabar", "Qt+text"}, {"sonabar", "Qt same"}};
        if (!compared.empty())
            ratios.push_back({"other", "Qt same"});
        startTable("start (medians)", false, ratios);
        std::printf("  RSS over the bare window: %+.1f MB, over the same widgets: %+.1f MB\n",
                    series.Med("sonabar.rss") - series.Med("bare Qt.rss"),
                    series.Med("sonabar.rss") - series.Med("Qt same.rss"));
    }
    if (doViewer) {
        std::vector<std::pair<std::string, std::string>> ratios = {{"viewer", "viewer floor"}};
        if (!comparedHelp.empty())
            ratios.push_back({"other viewer", "viewer floor"});
        startTable("help viewer start (medians)", true, ratios);
    }
    if (doStart || doViewer)
        std::printf("  session bus: %s\n", bus.address.empty() ? "none" : "a private one");
    if (doHidden) {
        std::printf("hidden play, command line to first non-silent sample: %.1f ms median (%zu)\n",
                    series.Med("hidden.first"), series.Count("hidden.first"));
        std::printf("hidden play, shared libraries at the first sound: %.0f\n",
                    series.Med("hidden.libs"));
    }
    for (const auto &b : builds)
        if (series.Count("later.exit." + b.first))
            std::printf("later copy (no file, raises the window): %s, fork to exit %.1f ms, "
                        "peak RSS %.1f MB (medians of %zu)\n",
                        b.first.c_str(), series.Med("later.exit." + b.first),
                        series.Med("later.rss." + b.first), series.Count("later.exit." + b.first));
    for (const auto &b : builds) {
        const std::string who = b.first;
        if (!series.Count("midi." + who) || !series.Count("midi.fluidsynth"))
            continue;
        const double s = series.Med("midi." + who), fl = series.Med("midi.fluidsynth");
        std::printf("MIDI, 60 s song, CPU s (medians): %s %.3f, fluidsynth -F %.3f, "
                    "ratio %.2fx\n",
                    who.c_str(), s, fl, s / fl);
        const double ss = series.Med("midi." + who + ".s"), fs_ = series.Med("midi.fluidsynth.s");
        // fluidsynth -F goes on past the song's last event; per second written
        // is the fairer figure when the spans differ.
        std::printf("  sound written, s: %s %.2f, fluidsynth %.2f; CPU per second written: "
                    "ratio %.2fx\n",
                    who.c_str(), ss, fs_, ss > 0 && fs_ > 0 ? (s / ss) / (fl / fs_) : 0.0);
    }
    if (series.Count("rt.fluidsynth.12")) {
        std::printf("MIDI in real time (paced by the disk driver), CPU s (medians):\n");
        const std::string longLabel = std::to_string(longSeconds);
        for (const auto &b : builds) {
            const std::string who = b.first;
            for (const char *len : {"12", "long"}) {
                const double s = series.Med("rt." + who + "." + len);
                const double fl = series.Med(std::string("rt.fluidsynth.") + len);
                std::printf("  %3s s song: %s %.3f (%.1f s written), fluidsynth -F %.3f (%.1f s), "
                            "ratio %.2fx\n",
                            std::string(len) == "12" ? "12" : longLabel.c_str(), who.c_str(), s,
                            series.Med("rt." + who + "." + len + ".s"), fl,
                            series.Med(std::string("rt.fluidsynth.") + len + ".s"),
                            fl > 0 ? s / fl : 0);
            }
        }
        const auto perSecond = [&](const std::string &who) {
            return (series.Med("rt." + who + ".long") - series.Med("rt." + who + ".12")) /
                   double(longSeconds - 12) * 1000.0;
        };
        std::printf("  CPU per second of sound (%u s less 12 s):", longSeconds);
        for (const auto &who : midiPlayers)
            std::printf(" %s %.1f ms", who.c_str(), perSecond(who));
        std::printf("\n");
    }
    if (doWindow) {
        std::printf("window shown (medians):\n");
        for (const auto &b : builds) {
            const std::string who = b.first;
            std::printf("  %s: wake-ups a second while its song plays %.0f (%zu); Play to first "
                        "sound %.1f ms, beside a song %.1f ms (from xdotool's start %.1f ms, "
                        "%.1f ms)\n",
                        who.c_str(), series.Med("window.wake." + who),
                        series.Count("window.wake." + who), series.Med("window.play." + who),
                        series.Med("window.play.song." + who),
                        series.Med("window.play." + who + ".xdotool"),
                        series.Med("window.play.song." + who + ".xdotool"));
        }
    }
    if (failures)
        std::printf("failures: %d\n", failures);
    std::error_code ec;
    fs::remove_all(f.root, ec);
    return failures ? 1 : 0;
}
