// A hidden Wave play through ALSA, heard by a reader that plays in real time.
//
// SDL's ALSA driver plays into a FIFO that this tool reads as a sound card
// would play it (support/fifo_card.h), set up in a private HOME's .asoundrc.
// For each start it gives:
//   - first sound: fork to the moment the first non-silent sample is heard;
//   - tail: the program's exit less the moment its last non-silent sample
//     has been heard (negative: it ended before its sound did);
//   - heard: the non-silent sound heard, in ms (the file lasts 1000 ms).
// The rounds take turns between sonabar, the build given by --compare and the
// floor (sdl_floor, built beside this tool: SDL through ALSA playing the same
// file's first block), in a rotating order, so load hits all alike.
//
// --song plays a General MIDI song of one second's note instead of the Wave
// file (the floor still plays the Wave file: its first sound is the floor's),
// and, where it is installed, `fluidsynth` itself plays the song through ALSA
// as the song's floor, with the SoundFont the player finds.
//
// Usage: hidden_alsa_bench [--rounds N] [--sonabar PATH] [--compare PATH]
//                          [--pipe BYTES] [--song] [--verbose]
#include "sample_writers.h"
#include "support/desktop.h"
#include "support/fifo_card.h"
#include "support/run_figures.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

using namespace bench;

struct Fixture {
    std::string root, home, config, wave, fifo;

    void Make()
    {
        root = MakeRunFolder("alsabench");
        if (root.empty())
            Die("mkdtemp failed");
        home = root + "/home";
        config = root + "/config";
        fifo = root + "/sound.fifo";
        wave = root + "/steady.wav";
        fs::create_directories(home);
        fs::create_directories(config + "/sonabar");
        std::ofstream(config + "/sonabar/SONABAR.INI") << "[Sonabar]\nSHOW=0\n";
        // The format is the program's own (48 kHz stereo float): `raw` writes
        // it as it comes.
        std::ofstream(home + "/.asoundrc") << FifoCard::AlsaConfig(fifo);
        if (mkfifo(fifo.c_str(), 0600) != 0)
            Die("mkfifo failed");
        if (!WriteSteadyWave(wave))
            Die("cannot write " + wave);
    }
};

std::vector<std::string> ChildEnv(const Fixture &f, const std::string &runtime)
{
    return bench::ChildEnv({{"HOME", f.home},
                            {"XDG_CONFIG_HOME", f.config},
                            {"XDG_RUNTIME_DIR", runtime},
                            {"SDL_AUDIODRIVER", "alsa"}});
}

struct Figures {
    double firstSoundMs = 0;
    double tailMs = 0;
    double heardMs = 0;
    double slipMs = 0; // time the card's clock lost to underruns
};

std::optional<Figures> MeasureOne(const Fixture &f, const std::vector<std::string> &argv,
                                  int pipeBytes)
{
    std::string runtime = f.root + "/run-XXXXXX";
    if (!mkdtemp(runtime.data()))
        Die("mkdtemp failed");
    const auto env = ChildEnv(f, runtime);
    FifoCard card(f.fifo, pipeBytes);

    Clock::time_point start;
    const pid_t pid = StartProgram(argv, env, "", true, start);
    if (pid < 0)
        Die("fork failed");
    const int pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0)
        Die("pidfd_open failed");

    std::optional<Clock::time_point> firstSound, lastSoundEnd, exited;
    std::size_t soundBytes = 0;
    bool writerSeen = false;
    bool writerGone = false; // the writer closed and none has come since
    const auto deadline = start + std::chrono::seconds(10);
    const auto heard = [&](Clock::time_point at, const float *frame) {
        if (frame[0] == 0.0f && frame[1] == 0.0f)
            return;
        soundBytes += FifoCard::kFrameBytes;
        if (!firstSound)
            firstSound = at;
        lastSoundEnd = at + FifoCard::Bytes(FifoCard::kFrameBytes);
    };
    while (Clock::now() < deadline) {
        if (exited && (writerGone || !writerSeen))
            break;
        pollfd p[2] = {{pidFd, exited ? short(0) : short(POLLIN), 0},
                       {card.Fd(), card.MayRead(Clock::now()) ? short(POLLIN) : short(0), 0}};
        timespec wait{0, 200000}; // 0.2 ms: the clock's step
        if (ppoll(p, 2, &wait, nullptr) < 0)
            Die("ppoll failed");
        if (p[0].revents & POLLIN) {
            exited = Clock::now();
            waitpid(pid, nullptr, 0);
        }
        if (!(p[1].revents & (POLLIN | POLLHUP)))
            continue;
        const ssize_t n = card.Read(heard);
        if (n > 0) {
            writerSeen = true;
            writerGone = false;
        } else if (n == 0) {
            writerGone = true;
        }
    }
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(pidFd);
    fs::remove_all(runtime);
    if (!firstSound || !exited) {
        std::fprintf(stderr, "%s: %s\n", argv[0].c_str(),
                     !exited ? "did not end in time" : "gave no sound");
        return std::nullopt;
    }
    Figures fig;
    fig.firstSoundMs = Ms(*firstSound - start);
    fig.tailMs = Ms(*exited - *lastSoundEnd);
    fig.heardMs = Ms(FifoCard::Bytes(soundBytes));
    fig.slipMs = Ms(card.Slip());
    return fig;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 10;
    int pipeBytes = 0;
    bool verbose = false;
    bool song = false;
    std::string sonabar = SONABAR_BINARY;
    std::string compare;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--sonabar" && hasValue)
            sonabar = argv[++i];
        else if (arg == "--compare" && hasValue)
            compare = argv[++i];
        else if (arg == "--verbose")
            verbose = true;
        else if (arg == "--song")
            song = true;
        else if (arg == "--pipe" && hasValue)
            pipeBytes = std::atoi(argv[++i]);
        else
            Die("usage: hidden_alsa_bench [--rounds N] [--sonabar PATH] [--compare PATH] "
                "[--pipe BYTES] [--song] [--verbose]");
    }
    // The reader stands for a card: it should not be late for its reads.
    sched_param priority{};
    priority.sched_priority = 10;
    sched_setscheduler(0, SCHED_FIFO, &priority); // only where allowed
    Fixture f;
    f.Make();
    struct Program {
        std::string label;
        std::vector<std::string> argv;
        std::vector<Figures> figures;
        int failed = 0;
    };
    std::string played = f.wave;
    if (song) {
        played = f.root + "/note.mid";
        // One note of a second at 120 beats a minute, 480 ticks a beat.
        if (!samples::WriteBytes(played,
                                 samples::MakeMidi(480, {{0, 500000}}, {{0, 960, 60, 100}})))
            Die("cannot write " + played);
    }
    std::vector<Program> programs = {{"sonabar", {sonabar, played}, {}, 0}};
    if (!compare.empty())
        programs.push_back({"other", {compare, played}, {}, 0});
    programs.push_back({"floor", {DirOfSelf() + "/sdl_floor", f.wave}, {}, 0});
    const char *const soundFont = "/usr/share/sounds/sf2/default-GM.sf2";
    if (song && access("/usr/bin/fluidsynth", X_OK) == 0 && access(soundFont, R_OK) == 0)
        programs.push_back({"fluidsyn",
                            {"/usr/bin/fluidsynth", "-a", "alsa", "-i", "-q", "-n", "-r", "48000",
                             "-o", "audio.sample-format=float", soundFont, played},
                            {},
                            0});
    for (int round = 0; round <= rounds; ++round)
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program &p = programs[(k + std::size_t(round)) % programs.size()];
            const auto fig = MeasureOne(f, p.argv, pipeBytes);
            if (round == 0)
                continue; // a warm-up round: the page cache, the loader's caches
            if (fig && verbose)
                std::fprintf(
                    stderr, "%s: first %.1f ms, tail %.1f ms, heard %.0f ms, slip %.1f ms\n",
                    p.label.c_str(), fig->firstSoundMs, fig->tailMs, fig->heardMs, fig->slipMs);
            if (fig)
                p.figures.push_back(*fig);
            else
                ++p.failed;
        }
    std::printf("%-8s %16s %16s %12s %12s %10s %7s\n", "program", "first sound ms", "tail ms",
                "tail min", "tail max", "heard ms", "failed");
    for (const auto &p : programs) {
        std::vector<double> first, tail, heard;
        for (const auto &fig : p.figures) {
            first.push_back(fig.firstSoundMs);
            tail.push_back(fig.tailMs);
            heard.push_back(fig.heardMs);
        }
        const bool hasTail = p.label != "floor";
        std::printf(
            "%-8s %16.1f %16s %12s %12s %10.0f %7d\n", p.label.c_str(), Median(first),
            hasTail ? std::to_string(Median(tail)).substr(0, 7).c_str() : "-",
            hasTail && !tail.empty()
                ? std::to_string(*std::min_element(tail.begin(), tail.end())).substr(0, 7).c_str()
                : "-",
            hasTail && !tail.empty()
                ? std::to_string(*std::max_element(tail.begin(), tail.end())).substr(0, 7).c_str()
                : "-",
            Median(heard), p.failed);
    }
    fs::remove_all(f.root);
    return 0;
}
