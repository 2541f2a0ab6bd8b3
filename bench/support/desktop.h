// What the tools that run programs under a private desktop share: finding a
// program, the environment of a measured program, starting and ending it,
// a private X server and a private session bus.
#pragma once

#include "support/run_figures.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline std::string Which(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path p = fs::path(dir) / name;
        if (access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    return "";
}

// The environment of a measured program: ours, less what would leak the
// desktop's display, sound or settings into it, plus `extra` (which also
// replaces what it names, HOME for one).
inline std::vector<std::string> ChildEnv(const std::map<std::string, std::string> &extra)
{
    static const std::set<std::string> dropped = {"DISPLAY",
                                                  "WAYLAND_DISPLAY",
                                                  "QT_QPA_PLATFORM",
                                                  "XDG_CONFIG_HOME",
                                                  "XDG_RUNTIME_DIR",
                                                  "SDL_AUDIODRIVER",
                                                  "SDL_DISKAUDIOFILE",
                                                  "SDL_DISKAUDIODELAY",
                                                  "SONABAR_CDROM",
                                                  "SONABAR_SOUNDFONT",
                                                  "XAUTHORITY",
                                                  "SESSION_MANAGER",
                                                  "DBUS_SESSION_BUS_ADDRESS",
                                                  "AUDIODEV",
                                                  "ALSA_CONFIG_PATH",
                                                  "PULSE_SERVER"};
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        if (!dropped.count(key) && !extra.count(key))
            env.push_back(kv);
    }
    for (const auto &[k, v] : extra)
        env.push_back(k + "=" + v);
    return env;
}

struct Spawned {
    pid_t pid = -1;
    Clock::time_point start;
};

inline Spawned Spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                     const std::string &dir, bool quiet)
{
    Spawned s;
    s.pid = StartProgram(argv, env, dir, quiet, s.start);
    if (s.pid < 0)
        Die("fork failed");
    return s;
}

// Ends a measured program; the wait for its exit is only teardown.
inline void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Starts a server that tells where it listens by writing one line to a
// descriptor it is given: argv(fd) makes its arguments.  Returns that line,
// empty when it wrote none.
inline std::string StartServer(const std::string &program,
                               const std::function<std::vector<std::string>(int fd)> &argv,
                               pid_t &pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        Die("pipe failed");
    const std::vector<std::string> args = argv(fds[1]);
    std::vector<char *> a;
    for (const auto &arg : args)
        a.push_back(const_cast<char *>(arg.c_str()));
    a.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execv(program.c_str(), a.data());
        _exit(127);
    }
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fds[0]);
    return line;
}

// ---- the private X server --------------------------------------------------

struct XServer {
    pid_t pid = -1;
    std::string display;
    xcb_connection_t *conn = nullptr;

    // number: the display to take, or -1 for the first free one.
    void Start(int number)
    {
        const std::string xvfb = Which("Xvfb");
        if (xvfb.empty())
            Die("Xvfb is not installed");
        // Xvfb writes its display number once it accepts clients.
        const std::string written = StartServer(
            xvfb,
            [number](int fd) {
                std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fd),
                                                 "-nolisten", "tcp",        "-screen",
                                                 "0",         "1024x768x24"};
                if (number >= 0)
                    args.insert(args.begin() + 1, ":" + std::to_string(number));
                return args;
            },
            pid);
        if (written.empty())
            Die("Xvfb did not start");
        display = ":" + written;
        conn = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(conn))
            Die("cannot connect to " + display);
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_request_check(conn, xcb_change_window_attributes_checked(conn, screen->root,
                                                                     XCB_CW_EVENT_MASK, &mask));
    }

    void Drain()
    {
        while (xcb_generic_event_t *ev = xcb_poll_for_event(conn))
            free(ev);
    }

    // Blocks on the connection until a top-level window is mapped; returns
    // the time it came, or nothing when `pid` ended or the deadline passed.
    std::optional<Clock::time_point> WaitForMap(pid_t pid, Clock::time_point deadline)
    {
        const int fd = xcb_get_file_descriptor(conn);
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t *ev = xcb_poll_for_event(conn)) {
                const auto at = Clock::now();
                const bool mapped =
                    (ev->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    !reinterpret_cast<xcb_map_notify_event_t *>(ev)->override_redirect;
                free(ev);
                if (mapped)
                    return at;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Wakes for the event; the short cap only notices an early exit.
            poll(&p, 1, int(std::clamp<long>(left.count(), 0, 200)));
        }
        return std::nullopt;
    }

    void Stop()
    {
        if (conn)
            xcb_disconnect(conn);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// ---- a private session bus -----------------------------------------------

struct SessionBus {
    pid_t pid = -1;
    std::string address; // empty when dbus-daemon is not installed

    void Start()
    {
        const std::string daemon = Which("dbus-daemon");
        if (daemon.empty())
            return;
        address = StartServer(
            daemon,
            [](int fd) -> std::vector<std::string> {
                return {"dbus-daemon", "--session", "--nofork",
                        "--print-address=" + std::to_string(fd)};
            },
            pid);
    }

    void Stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The sum of a /proc file's lines that start with key ("VmRSS:"), in kB.
inline double KbField(const std::string &file, const std::string &key)
{
    std::ifstream in(file);
    std::string line;
    double sum = 0;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            sum += std::atof(line.c_str() + key.size());
    return sum;
}

// CPU time of every thread so far, in ms (schedstat counts in ns, finer
// than the clock ticks of /proc/PID/stat).
inline double CpuMs(pid_t pid)
{
    double ns = 0;
    std::error_code ec;
    for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double onCpu = 0;
        if (in >> onCpu)
            ns += onCpu;
    }
    return ns / 1e6;
}

} // namespace bench
