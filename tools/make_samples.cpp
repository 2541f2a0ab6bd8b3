// Makes the sample sounds: Wave chimes in several encodings, two MIDI tunes
// and a three-track CD image.  Usage: sonabar_make_samples OUTPUT_DIR
#include "sample_writers.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    if (!samples::WriteSampleSet(argv[1])) {
        std::fprintf(stderr, "sonabar_make_samples: cannot write the samples into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
