// A benchmark's own folder under the system's temporary folder, one per tag
// and process, with a settings folder "config" inside; made on first use and
// removed at exit.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>

inline const std::filesystem::path &BenchScratchFolder(const std::string &tag)
{
    static struct Folders {
        std::map<std::string, std::filesystem::path> byTag;
        ~Folders()
        {
            for (const auto &[tag, path] : byTag) {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        }
    } folders;
    auto &byTag = folders.byTag;
    auto it = byTag.find(tag);
    if (it == byTag.end()) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() /
            ("sonabar-bench-" + tag + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(path / "config");
        it = byTag.emplace(tag, path).first;
    }
    return it->second;
}
