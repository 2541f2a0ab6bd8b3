// Music through the real output: what a user hears, through SDL's ALSA driver
// into a card made of a FIFO that plays in real time (support/fifo_card.h),
// side by side with its floor and its peer, in interleaved rounds of one run:
//   - CPU (user + system, every thread) per second of a 15 s piece in each
//     format while it plays (from its first sound to its end: the start and
//     the end of the program left out), hidden (SHOW=0): sonabar, music_floor
//     (libsndfile decoding into SDL, built beside this tool) and, where it is
//     installed, `audacious -H -q`;
//   - with the window shown (a private Xvfb and session bus): Play (Alt+P,
//     sent by xdotool, timed from the key press that this tool's connection
//     is sent beside the window) to the first sound of the selected piece; a
//     Seek over the media controls (dbus-send) to the first sound of the
//     place sought, in a piece silent before it; Pause over them to the last
//     sound heard; the silence an Auto Play chain leaves between two FLAC
//     pieces that sound to their last frame, in frames, against the song
//     output's block (640 frames with a window);
//   - memory over a two-hour piece played hidden as fast as it goes (SDL's
//     disk driver with no delay): the resident set at a tenth, half and nine
//     tenths of the play.
// Figures are medians, with their count; the media-control figures are
// given from the call's start and from its reply (dbus-send's exit).
//
// Usage: musicbench [--rounds N] [--sonabar PATH] [--pipe BYTES]
//                   [--only cpu,window,memory]
// The pipe holds 64 kB (about 170 ms) unless --pipe sizes it: the seek and
// pause figures wait behind all of it, so take them with --pipe 4096 (about
// 11 ms, what a card's own buffer holds).
#include "sample_writers.h"
#include "support/desktop.h"
#include "support/fifo_card.h"
#include "support/run_figures.h"

#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>

namespace
{

using namespace bench;

constexpr int kRate = 48000;
constexpr int kCpuSeconds = 15;
constexpr std::size_t kSongBlockFrames = 640; // the mixer's, with a window
const char *const kService = "org.mpris.MediaPlayer2.sonabar";

// Stereo 48 kHz: a ripple above zero, so that no frame of it is silent.
std::vector<std::int16_t> Hum(double seconds, double hz)
{
    std::vector<std::int16_t> out(std::size_t(seconds * kRate) * 2);
    for (std::size_t i = 0; i < out.size() / 2; ++i)
        out[2 * i] = out[2 * i + 1] =
            std::int16_t(8000 + 3000 * std::sin(2 * std::numbers::pi * hz * double(i) / kRate));
    return out;
}

struct Fixtures {
    std::string root, home, fifo, hiddenConfig, windowConfig, diskConfig;
    std::map<std::string, std::string> pieces; // of the CPU rounds, by extension
    std::string playDir, seekDir, pauseDir, chainDir, longPiece;

    void Make()
    {
        root = MakeRunFolder("musicbench");
        if (root.empty())
            Die("mkdtemp failed");
        home = root + "/home";
        fifo = root + "/sound.fifo";
        fs::create_directories(home);
        std::ofstream(home + "/.asoundrc") << FifoCard::AlsaConfig(fifo);
        if (mkfifo(fifo.c_str(), 0600) != 0)
            Die("mkfifo failed");
        hiddenConfig = root + "/config-hidden";
        WriteSettings(hiddenConfig, "SHOW=0\n");
        windowConfig = root + "/config-window";
        diskConfig = root + "/config-disk";
        WriteSettings(diskConfig, "SHOW=0\n");
        // The peer plays through ALSA, as the others do.
        for (const std::string &config : {hiddenConfig, diskConfig}) {
            fs::create_directories(config + "/audacious");
            std::ofstream(config + "/audacious/config") << "[audacious]\noutput_plugin=alsa\n";
        }

        // Chimes one after another, a second each.
        std::vector<std::int16_t> chimes;
        for (int s = 0; s < kCpuSeconds; ++s) {
            const auto chime = samples::Chime(kRate, 2, 1.0, 220.0 * (1 + s % 4));
            chimes.insert(chimes.end(), chime.begin(), chime.end());
        }
        for (const char *ext : {".flac", ".ogg", ".opus", ".mp3"}) {
            pieces[ext] = root + "/piece" + ext;
            Write(pieces[ext], chimes);
        }
        playDir = Folder("play");
        Write(playDir + "/a.flac", Hum(10, 440));
        seekDir = Folder("seek");
        std::vector<std::int16_t> seek(std::size_t(15 * kRate) * 2, 0);
        const auto tail = Hum(15, 440);
        seek.insert(seek.end(), tail.begin(), tail.end());
        Write(seekDir + "/a.flac", seek);
        pauseDir = Folder("pause");
        Write(pauseDir + "/a.flac", Hum(30, 440));
        chainDir = Folder("chain");
        Write(chainDir + "/a.flac", Hum(2, 440));
        Write(chainDir + "/b.flac", Hum(2, 660));
        longPiece = root + "/long.flac";
        if (!samples::WriteSilence(longPiece, samples::MusicFormat(".flac"), kRate, 2,
                                   std::uint64_t(2) * 3600 * kRate))
            Die("cannot write " + longPiece);
    }

    std::string Folder(const std::string &name) const
    {
        const std::string dir = root + "/" + name;
        fs::create_directories(dir);
        return dir;
    }

    static void Write(const std::string &path, const std::vector<std::int16_t> &samples)
    {
        const std::string ext = fs::path(path).extension();
        if (!samples::WriteWave(path, samples::MusicFormat(ext), kRate, 2, samples))
            Die("cannot write " + path);
    }

    static void WriteSettings(const std::string &dir, const std::string &body)
    {
        fs::create_directories(dir + "/sonabar");
        std::ofstream(dir + "/sonabar/SONABAR.INI") << "[Sonabar]\n" << body;
    }

    std::string FreshRuntime() const
    {
        std::string tmpl = root + "/run-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            Die("mkdtemp failed");
        return tmpl;
    }
};

bool Sound(const float *frame)
{
    return frame[0] != 0.0f || frame[1] != 0.0f;
}

// A program started beside the card, and the card read until `done` says
// so or `until` passes; `tick` runs between reads (to act, or to note a
// helper program's end).  Ends when the program has ended and its device
// with it, or at `until`.
struct Run {
    pid_t pid = -1;
    Clock::time_point start;
    std::optional<Clock::time_point> exited;
    rusage usage{};
    int status = 0;

    void Listen(FifoCard &card, Clock::time_point until,
                const std::function<void(Clock::time_point, const float *)> &heard,
                const std::function<bool()> &done, const std::function<void()> &tick = {})
    {
        while (Clock::now() < until && !done()) {
            if (tick)
                tick();
            if (!exited && wait4(pid, &status, WNOHANG, &usage) == pid)
                exited = Clock::now();
            pollfd p{card.Fd(), card.MayRead(Clock::now()) ? short(POLLIN) : short(0), 0};
            timespec wait{0, 200000}; // 0.2 ms: the card's step
            if (ppoll(&p, 1, &wait, nullptr) < 0)
                Die("ppoll failed");
            if (p.revents & (POLLIN | POLLHUP))
                card.Read(heard);
        }
    }

    void End()
    {
        if (!exited) {
            kill(pid, SIGTERM);
            for (int i = 0; i < 300 && wait4(pid, &status, WNOHANG, &usage) != pid; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (kill(pid, 0) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
};

// A helper program (xdotool, dbus-send) started now, its end noted by tick.
struct Helper {
    pid_t pid = -1;
    Clock::time_point start;
    std::optional<Clock::time_point> ended;

    void Start(const std::vector<std::string> &argv, const std::vector<std::string> &env)
    {
        ended.reset();
        pid = StartProgram(argv, env, "", true, start);
        if (pid < 0)
            Die("fork failed");
    }
    void Tick()
    {
        if (pid > 0 && !ended && waitpid(pid, nullptr, WNOHANG) == pid)
            ended = Clock::now();
    }
    void Finish()
    {
        if (pid > 0 && !ended) {
            waitpid(pid, nullptr, 0);
            ended = Clock::now();
        }
    }
};

std::optional<double> CpuPerSecond(const Fixtures &f, const std::vector<std::string> &argv,
                                   int pipeBytes)
{
    const std::string runtime = f.FreshRuntime();
    FifoCard card(f.fifo, pipeBytes);
    Run run;
    run.pid = StartProgram(argv,
                           ChildEnv({{"HOME", f.home},
                                     {"XDG_CONFIG_HOME", f.hiddenConfig},
                                     {"XDG_RUNTIME_DIR", runtime},
                                     {"SDL_AUDIODRIVER", "alsa"}}),
                           f.root, true, run.start);
    // From the first sound to the last: what playing costs, the start and
    // the end left out.
    std::optional<Clock::time_point> firstSound, lastSound;
    double cpuAtFirst = 0;
    run.Listen(
        card, run.start + std::chrono::seconds(kCpuSeconds + 10),
        [&](Clock::time_point at, const float *frame) {
            if (!Sound(frame))
                return;
            if (!firstSound) {
                firstSound = at;
                cpuAtFirst = CpuMs(run.pid) / 1000;
            }
            lastSound = at;
        },
        [&] { return run.exited.has_value(); });
    run.End();
    fs::remove_all(runtime);
    if (!run.exited || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || !firstSound ||
        std::chrono::duration<double>(*lastSound - *firstSound).count() < kCpuSeconds * 0.9)
        return std::nullopt;
    const double cpu = double(run.usage.ru_utime.tv_sec + run.usage.ru_stime.tv_sec) +
                       double(run.usage.ru_utime.tv_usec + run.usage.ru_stime.tv_usec) / 1e6;
    return (cpu - cpuAtFirst) / std::chrono::duration<double>(*lastSound - *firstSound).count();
}

// The shown window, on the card, listing `dir` as music with `extra`
// settings; the callers act on it, then End it.
struct Window {
    Run run;
    std::string runtime;
    std::vector<std::string> env;
};

Window StartWindow(XServer &x, const SessionBus &bus, const Fixtures &f, const std::string &sonabar,
                   const std::string &dir, const std::string &extra)
{
    Fixtures::WriteSettings(f.windowConfig, "File Filter=*.MP3\nPath=" + dir + "\n" + extra);
    Window w;
    w.runtime = f.FreshRuntime();
    w.env = ChildEnv({{"DISPLAY", x.display},
                      {"HOME", f.home},
                      {"XDG_CONFIG_HOME", f.windowConfig},
                      {"XDG_RUNTIME_DIR", w.runtime},
                      {"SDL_AUDIODRIVER", "alsa"},
                      {"DBUS_SESSION_BUS_ADDRESS", bus.address}});
    x.Drain();
    w.run.pid = StartProgram({sonabar}, w.env, f.root, true, w.run.start);
    return w;
}

std::vector<std::string> PlayerCall(const std::string &method, const std::string &argument = "")
{
    std::vector<std::string> argv = {
        Which("dbus-send"),        "--session",
        "--print-reply",           std::string("--dest=") + kService,
        "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player." + method};
    if (!argument.empty())
        argv.push_back(argument);
    return argv;
}

struct CallFigures {
    double fromCallMs = 0;  // from dbus-send's start
    double fromReplyMs = 0; // from its end, once the player answered
};

enum class Act { Play, Seek, Pause };

// Play: Alt+P to the first sound.  Seek: to the first sound of the place
// sought.  Pause: to the last sound heard.
std::optional<CallFigures> MeasureWindow(XServer &x, const SessionBus &bus, const Fixtures &f,
                                         const std::string &sonabar, Act act, int pipeBytes)
{
    const std::string &dir = act == Act::Play   ? f.playDir
                             : act == Act::Seek ? f.seekDir
                                                : f.pauseDir;
    FifoCard card(f.fifo, pipeBytes);
    Window w = StartWindow(x, bus, f, sonabar, dir, "");
    std::optional<CallFigures> out;
    std::optional<Clock::time_point> firstSound, lastSound, pressed;
    const auto heard = [&](Clock::time_point at, const float *frame) {
        if (!Sound(frame))
            return;
        if (!firstSound)
            firstSound = at;
        lastSound = at;
    };
    Helper helper;
    const auto tick = [&] {
        helper.Tick();
        while (xcb_generic_event_t *ev = xcb_poll_for_event(x.conn)) {
            if ((ev->response_type & 0x7f) == XCB_KEY_PRESS && !pressed)
                pressed = Clock::now();
            free(ev);
        }
    };
    const auto never = [] { return false; };
    const auto mapped = x.WaitForMap(w.run.pid, w.run.start + std::chrono::seconds(10));
    if (mapped) {
        // Settled: the player is on the bus, the first start's work is done.
        w.run.Listen(card, *mapped + std::chrono::milliseconds(1500), heard, never, tick);
        if (act == Act::Play) {
            const auto focus =
                xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr);
            const uint32_t keys = XCB_EVENT_MASK_KEY_PRESS;
            if (focus)
                xcb_request_check(x.conn, xcb_change_window_attributes_checked(
                                              x.conn, focus->focus, XCB_CW_EVENT_MASK, &keys));
            free(focus);
            helper.Start({Which("xdotool"), "key", "alt+p"}, ChildEnv({{"DISPLAY", x.display}}));
            w.run.Listen(
                card, helper.start + std::chrono::seconds(3), heard,
                [&] { return firstSound.has_value(); }, tick);
            helper.Finish();
            if (firstSound && pressed)
                out = CallFigures{Ms(*firstSound - *pressed), Ms(*firstSound - helper.start)};
        } else {
            helper.Start(PlayerCall("Play"), w.env);
            // A second of it: silence before the place sought, sound else.
            w.run.Listen(card, Clock::now() + std::chrono::seconds(1), heard, never, tick);
            helper.Finish();
            const bool seek = act == Act::Seek;
            if (seek ? !firstSound : firstSound.has_value()) {
                helper.Start(seek ? PlayerCall("Seek", "int64:20000000") : PlayerCall("Pause"),
                             w.env);
                const auto asked = helper.start;
                w.run.Listen(
                    card, asked + std::chrono::seconds(2), heard,
                    [&] { return seek && firstSound.has_value(); }, tick);
                helper.Finish();
                const std::optional<Clock::time_point> at = seek ? firstSound : lastSound;
                if (at && *at > asked && helper.ended)
                    out = CallFigures{Ms(*at - asked), Ms(*at - *helper.ended)};
            }
        }
    }
    w.run.End();
    fs::remove_all(w.runtime);
    return out;
}

// Auto Start over two pieces: the silent frames between the first's last
// sound and the second's first.
std::optional<double> MeasureChainGap(XServer &x, const SessionBus &bus, const Fixtures &f,
                                      const std::string &sonabar, int pipeBytes)
{
    FifoCard card(f.fifo, pipeBytes);
    Window w = StartWindow(x, bus, f, sonabar, f.chainDir, "Auto Start=1\n");
    // The longest silence from a second into the first piece (2 s) to a
    // second into the second: none at all is a gap of 0.
    std::size_t soundFrames = 0, run = 0, longest = 0;
    std::optional<std::size_t> gapFound;
    w.run.Listen(
        card, w.run.start + std::chrono::seconds(10),
        [&](Clock::time_point, const float *frame) {
            if (gapFound)
                return;
            if (!Sound(frame)) {
                if (soundFrames >= std::size_t(kRate))
                    longest = std::max(longest, ++run);
                return;
            }
            run = 0;
            if (++soundFrames >= std::size_t(3 * kRate))
                gapFound = longest;
        },
        [&] { return gapFound.has_value(); });
    w.run.End();
    fs::remove_all(w.runtime);
    if (!gapFound)
        return std::nullopt;
    return double(*gapFound);
}

struct MemoryFigures {
    double tenth = 0, half = 0, nineTenths = 0; // MB
};

std::optional<MemoryFigures> MeasureLongPiece(const Fixtures &f, const std::string &sonabar)
{
    const std::string runtime = f.FreshRuntime();
    Clock::time_point start;
    const pid_t pid = StartProgram({sonabar, f.longPiece},
                                   ChildEnv({{"XDG_CONFIG_HOME", f.diskConfig},
                                             {"XDG_RUNTIME_DIR", runtime},
                                             {"SDL_AUDIODRIVER", "disk"},
                                             {"SDL_DISKAUDIOFILE", "/dev/null"},
                                             {"SDL_DISKAUDIODELAY", "0"}}),
                                   f.root, true, start);
    std::vector<double> rss;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (Clock::now() - start > std::chrono::minutes(5)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        const double kb = KbField("/proc/" + std::to_string(pid) + "/status", "VmRSS:");
        if (kb > 0)
            rss.push_back(kb / 1024.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    fs::remove_all(runtime);
    if (rss.size() < 10 || !WIFEXITED(status))
        return std::nullopt;
    const auto at = [&](double share) { return rss[std::size_t(share * double(rss.size() - 1))]; };
    return MemoryFigures{at(0.1), at(0.5), at(0.9)};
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
    int rounds = 5;
    int pipeBytes = 0;
    std::string sonabar = SONABAR_BINARY;
    std::string only = "cpu,window,memory";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--sonabar" && i + 1 < argc)
            sonabar = argv[++i];
        else if (a == "--pipe" && i + 1 < argc)
            pipeBytes = std::atoi(argv[++i]);
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            Die("usage: musicbench [--rounds N] [--sonabar PATH] [--pipe BYTES] "
                "[--only cpu,window,memory]");
    }
    signal(SIGPIPE, SIG_IGN);
    // The card stands for a card: it should not be late for its reads.
    sched_param priority{};
    priority.sched_priority = 10;
    sched_setscheduler(0, SCHED_FIFO, &priority); // only where allowed
    Fixtures f;
    f.Make();
    XServer x;
    SessionBus bus;
    const bool doCpu = only.find("cpu") != std::string::npos;
    const bool doWindow = only.find("window") != std::string::npos;
    const bool doMemory = only.find("memory") != std::string::npos;
    if (doWindow) {
        x.Start(-1);
        bus.Start();
        if (bus.address.empty() || Which("xdotool").empty() || Which("dbus-send").empty())
            Die("the window rounds need dbus-daemon, dbus-send and xdotool");
    }
    std::map<std::string, std::vector<std::string>> players = {
        {"sonabar", {sonabar}}, {"floor", {DirOfSelf() + "/music_floor"}}};
    const std::string audacious = Which("audacious");
    if (!audacious.empty())
        players["audacious"] = {audacious, "-H", "-q"};

    std::map<std::string, std::vector<double>> series;
    int failures = 0;
    const auto add = [&](const std::string &key, std::optional<double> v) {
        if (v)
            series[key].push_back(*v);
        else
            ++failures, std::fprintf(stderr, "musicbench: %s gave no figure\n", key.c_str());
    };
    std::vector<std::function<void()>> tasks;
    if (doCpu)
        for (const auto &[ext, piece] : f.pieces)
            for (const auto &[who, argv0] : players)
                tasks.push_back([&, ext = ext, piece = piece, who = who, argv0 = argv0] {
                    std::vector<std::string> a = argv0;
                    a.push_back(piece);
                    add("cpu." + who + ext, CpuPerSecond(f, a, pipeBytes));
                });
    if (doWindow) {
        for (const auto &[name, act] : std::vector<std::pair<std::string, Act>>{
                 {"play", Act::Play}, {"seek", Act::Seek}, {"pause", Act::Pause}})
            tasks.push_back([&, name = name, act = act] {
                const auto fig = MeasureWindow(x, bus, f, sonabar, act, pipeBytes);
                add(name, fig ? std::optional(fig->fromCallMs) : std::nullopt);
                if (fig)
                    series[name + ".reply"].push_back(fig->fromReplyMs);
            });
        tasks.push_back([&] { add("chain", MeasureChainGap(x, bus, f, sonabar, pipeBytes)); });
    }
    const std::string loadBefore = [] {
        std::ifstream in("/proc/loadavg");
        std::string a, b, c;
        in >> a >> b >> c;
        return a + " " + b + " " + c;
    }();
    for (int r = 0; r < rounds && !tasks.empty(); ++r) {
        std::vector<std::size_t> order(tasks.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::rotate(order.begin(), order.begin() + std::ptrdiff_t(std::size_t(r) % order.size()),
                    order.end());
        for (std::size_t which : order)
            tasks[which]();
    }
    std::optional<MemoryFigures> memory;
    if (doMemory)
        memory = MeasureLongPiece(f, sonabar);
    x.Stop();
    bus.Stop();

    std::printf("musicbench: %d rounds, %ld CPUs, load average %s before\n", rounds,
                sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str());
    const auto med = [&](const std::string &key) { return Median(series[key]); };
    const auto count = [&](const std::string &key) { return series[key].size(); };
    if (doCpu) {
        std::printf("CPU per second of music in real time, ms (medians):\n");
        std::printf("  %-6s %14s %14s %14s %12s %12s\n", "format", "sonabar", "floor", "audacious",
                    "/floor", "/audacious");
        for (const auto &[ext, piece] : f.pieces) {
            const double s = med("cpu.sonabar" + ext), fl = med("cpu.floor" + ext),
                         au = med("cpu.audacious" + ext);
            std::printf("  %-6s %10.2f (%zu) %10.2f (%zu) %10s (%zu) %11s %11s\n", ext.c_str(),
                        1000 * s, count("cpu.sonabar" + ext), 1000 * fl, count("cpu.floor" + ext),
                        au > 0 ? Fmt("%.2f", 1000 * au).c_str() : "-", count("cpu.audacious" + ext),
                        fl > 0 ? Fmt("%.2fx", s / fl).c_str() : "-",
                        au > 0 ? Fmt("%.2fx", s / au).c_str() : "-");
        }
        if (audacious.empty())
            std::printf("  (audacious is not installed)\n");
    }
    if (doWindow) {
        std::printf("with the window shown, through the card (medians; from the call, from its "
                    "reply):\n");
        std::printf("  Play (Alt+P) to the first sound: %.1f ms (%zu); from xdotool's start %.1f\n",
                    med("play"), count("play"), med("play.reply"));
        std::printf("  Seek over the bus to the place sought heard: %.1f ms, %.1f ms (%zu)\n",
                    med("seek"), med("seek.reply"), count("seek"));
        std::printf("  Pause over the bus to the last sound heard: %.1f ms, %.1f ms (%zu)\n",
                    med("pause"), med("pause.reply"), count("pause"));
        std::printf("  Auto Play chain, silence between two pieces: %.0f frames (%zu), the song "
                    "output's block %zu\n",
                    med("chain"), count("chain"), kSongBlockFrames);
    }
    if (doMemory) {
        if (memory)
            std::printf("two-hour piece, hidden, as fast as it goes: RSS %.1f MB at a tenth, %.1f "
                        "at half, %.1f at nine tenths\n",
                        memory->tenth, memory->half, memory->nineTenths);
        else
            std::printf("two-hour piece: no figure\n"), ++failures;
    }
    fs::remove_all(f.root);
    return failures ? 1 : 0;
}
