// Loading a module.  The file is opened once, checked through that
// descriptor and handed to the dynamic loader by the descriptor's name, so a
// FIFO is never waited on, a file cut short is never mapped (touching a page
// past its end would end the process with SIGBUS), and a file put in the
// module's place meanwhile is not the one loaded.
#include "platform/kernel/module_loader.h"

#include "platform/kernel/file_util.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/testing.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kernel
{

namespace
{

std::mutex &TestSeamMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::string &DirectoryForTest()
{
    static auto *dir = new std::string;
    return *dir;
}

std::function<void(const std::string &)> &CheckedHook()
{
    static auto *hook = new std::function<void(const std::string &)>;
    return *hook;
}

bool ReadAt(int fd, void *buffer, std::size_t size, std::uint64_t offset)
{
    auto *bytes = static_cast<char *>(buffer);
    while (size > 0) {
        const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Whether the ELF headers ask to map bytes past the file's end, or lie past
// it themselves.  A file whose header is no ELF header of this machine's
// word size and byte order is not judged here: the dynamic loader reads
// that header without mapping anything and says what is wrong with it.
bool ReachesPastItsEnd(int fd, std::uint64_t size)
{
    ElfW(Ehdr) header{};
    if (size < sizeof header || !ReadAt(fd, &header, sizeof header, 0))
        return false;
    constexpr unsigned char kClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
    constexpr unsigned char kByteOrder =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kClass ||
        header.e_ident[EI_DATA] != kByteOrder || header.e_phentsize != sizeof(ElfW(Phdr)))
        return false;
    const std::uint64_t table = header.e_phoff;
    const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    if (table > size || tableSize > size - table)
        return true;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!ReadAt(fd, &segment, sizeof segment, table + i * sizeof segment))
            return true;
        if (segment.p_type != PT_LOAD)
            continue;
        const std::uint64_t offset = segment.p_offset;
        if (offset > size || segment.p_filesz > size - offset)
            return true;
    }
    return false;
}

// Why the opened file must not be mapped; empty when it may.
std::string ReasonNotToMap(int fd)
{
    struct stat st {
    };
    if (fstat(fd, &st) != 0)
        return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (ReachesPastItsEnd(fd, static_cast<std::uint64_t>(st.st_size)))
        return "cut short: a segment it asks to map lies past its end";
    return {};
}

} // namespace

std::string ModuleDirectory()
{
    {
        std::lock_guard lock(TestSeamMutex());
        if (!DirectoryForTest().empty())
            return DirectoryForTest();
    }
    return ProgramFilesFolder("lib/sonabar", "lib/sonabar");
}

const void *LoadModule(const ModuleWanted &wanted)
{
    const std::string path = ModuleDirectory() + "/" + wanted.file;
    const auto refuse = [&](const std::string &reason) -> const void * {
        std::fprintf(stderr, "sonabar: cannot load %.*s: %s: %s\n", int(wanted.what.size()),
                     wanted.what.data(), path.c_str(), reason.c_str());
        return nullptr;
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refuse(std::strerror(errno));
    if (const std::string reason = ReasonNotToMap(fd); !reason.empty()) {
        close(fd);
        return refuse(reason);
    }
    std::function<void(const std::string &)> checked;
    {
        std::lock_guard lock(TestSeamMutex());
        checked = CheckedHook();
    }
    if (checked)
        checked(path);
    // RTLD_LOCAL: the module's libraries stay out of everyone else's symbol
    // lookups.
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    void *module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // It names the file by the descriptor's name: ours is the path.
        std::string reason = dlerror();
        if (reason.starts_with(name + ": "))
            reason.erase(0, name.size() + 2);
        close(fd);
        return refuse(reason);
    }
    // The descriptor stays open with the module, for good: the dynamic
    // loader knows the module by its name, and would take another file given
    // the same number later for it.
    using Entry = const void *(*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, wanted.entry));
    const void *table = entry ? entry() : nullptr;
    if (!table || *static_cast<const unsigned *>(table) != wanted.version ||
        (wanted.fits && !wanted.fits(table)))
        return refuse("not a module of this version of the program");
    return table;
}

void SetModuleDirectoryForTest(std::string dir)
{
    std::lock_guard lock(TestSeamMutex());
    DirectoryForTest() = std::move(dir);
}

void SetModuleCheckedHookForTest(std::function<void(const std::string &path)> hook)
{
    std::lock_guard lock(TestSeamMutex());
    CheckedHook() = std::move(hook);
}

} // namespace kernel
