// The icon pictures compiled into the program (generated table).
#pragma once

#include <cstddef>

struct EmbeddedIcon {
    const char *file; // base name, e.g. "sonabar-32"
    const unsigned char *data;
    std::size_t size;
};

extern const EmbeddedIcon EmbeddedIcons[];
extern const std::size_t EmbeddedIconCount;
