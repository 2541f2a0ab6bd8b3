// The main of a benchmark program that needs a real display: it refuses to
// run without one, then runs the registered benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

inline int RunBenchmarksOnADisplay(int argc, char **argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s needs a display; run it under xvfb-run -a\n", argv[0]);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
