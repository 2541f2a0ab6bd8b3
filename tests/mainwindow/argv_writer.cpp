// A stand-in recorder: writes each argument after the first, one a line in
// brackets, to the file the first one names (through a rename, so a reader
// sees all or nothing).
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string out = argv[1];
    const std::string temp = out + ".part";
    FILE *f = std::fopen(temp.c_str(), "w");
    if (!f)
        return 1;
    for (int i = 2; i < argc; ++i)
        std::fprintf(f, "[%s]\n", argv[i]);
    if (std::fclose(f) != 0)
        return 1;
    return std::rename(temp.c_str(), out.c_str()) == 0 ? 0 : 1;
}
