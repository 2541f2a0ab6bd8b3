// Writes the MIME types of every audio type, in the table's order, as one
// CMake list ("audio/x-wav;audio/wav;..."), for the desktop entry and the
// metainfo.
//   sonabar_mime_types OUTPUT
#include "audio_types.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: sonabar_mime_types OUTPUT\n", stderr);
        return 2;
    }
    std::string list;
    for (const AudioType *type : AudioTypes) {
        if (!*type->mimeTypes)
            continue;
        if (!list.empty())
            list += ';';
        list += type->mimeTypes;
    }
    std::FILE *out = std::fopen(argv[1], "w");
    const bool written = out && std::fprintf(out, "%s\n", list.c_str()) >= 0;
    if (!out || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "sonabar_mime_types: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
