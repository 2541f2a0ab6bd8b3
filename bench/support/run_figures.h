// What the tools that start programs from outside share: their folder of
// fixtures, the steady sound they play, the median of a series of figures,
// and the folder the tool itself lies in.
#pragma once

#include "sample_writers.h"

#include <fcntl.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Starts argv[0] with exactly env, in dir (empty: this one), its output
// thrown away when quiet.  start is the moment just before the fork.
// Returns the child, or -1 when there is none.
inline pid_t StartProgram(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                          const std::string &dir, bool quiet,
                          std::chrono::steady_clock::time_point &start)
{
    std::vector<char *> a, e;
    for (const auto &s : argv)
        a.push_back(const_cast<char *>(s.c_str()));
    a.push_back(nullptr);
    for (const auto &s : env)
        e.push_back(const_cast<char *>(s.c_str()));
    e.push_back(nullptr);
    start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (!dir.empty() && chdir(dir.c_str()) != 0)
        _exit(126);
    if (quiet) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
    }
    execve(a[0], a.data(), e.data());
    _exit(127);
}

// A new folder under the system's temporary folder; empty when none was made.
inline std::string MakeRunFolder(const std::string &tag)
{
    std::string tmpl =
        (std::filesystem::temp_directory_path() / ("sonabar-" + tag + "-XXXXXX")).string();
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// One second of 44.1 kHz stereo whose every sample is the same, loud enough
// that its first and last sample are told from silence at a glance.
inline bool WriteSteadyWave(const std::string &path)
{
    std::vector<std::int16_t> loud(44100 * 2, 12000);
    return samples::WriteWave(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, loud);
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Says why the tool cannot go on, and ends it.
[[noreturn]] inline void Die(const std::string &what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    std::exit(2);
}

// Where the running tool lies: its sibling programs are built beside it.
inline std::string DirOfSelf()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}
