// A file of the fuzzer's own, in a private temporary folder that goes when
// the fuzzer ends, for readers that take a file name.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz
{

inline std::string &FilePath()
{
    static std::string path;
    return path;
}

// Makes the folder; call from LLVMFuzzerInitialize.
inline void MakeFile(const char *name)
{
    char dir[] = "/tmp/sonabar-fuzz-XXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    FilePath() = std::string(dir) + "/" + name;
    std::atexit([] {
        unlink(FilePath().c_str());
        rmdir(FilePath().substr(0, FilePath().rfind('/')).c_str());
    });
}

inline void PutFile(const void *bytes, std::size_t size)
{
    std::FILE *file = std::fopen(FilePath().c_str(), "wb");
    if (!file || std::fwrite(bytes, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

inline std::string GetFile()
{
    std::string bytes;
    std::FILE *file = std::fopen(FilePath().c_str(), "rb");
    if (!file)
        std::abort();
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, file))
        bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
}

} // namespace fuzz
