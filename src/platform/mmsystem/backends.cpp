// Loading the device modules, and the registry that finds the one serving a
// device.  Each module is opened once, with RTLD_LOCAL so its libraries stay
// out of everyone else's symbol lookups, and is never closed.
#include "platform/mmsystem/backends.h"
#include "platform/kernel/text.h"
#include "platform/mmsystem/modules/devices.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace mmsys
{

struct Module {
    const char *name; // sonabar_NAME.so
    // What it serves, as listed here; a module whose table serves another
    // type is refused.  Null: no MCI device.
    const char *type = nullptr;
    const char *const *extensions = nullptr;
    bool answersClosed = false;

    // Under LoadMutex.
    mutable const void *table = nullptr;
    mutable bool tried = false;
};

namespace
{

// Every module that can be loaded, and what each serves, so that finding a
// device loads only the module that serves it, and a device whose module is
// missing is still known ("not installed").
const Module kModules[] = {
    {"output"},
    {"wave"},
    {"sequencer", kSequencerType, kSequencerExtensions},
    {"waveaudio", kWaveAudioType, kWaveAudioExtensions},
    {"cdaudio", kCdAudioType, nullptr, true},
};

std::mutex &LoadMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::mutex &DirectoryMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::string &DirectoryForTest()
{
    static auto *dir = new std::string;
    return *dir;
}

const Module *Find(std::string_view name)
{
    for (const Module &m : kModules)
        if (name == m.name)
            return &m;
    return nullptr;
}

bool SameText(const char *a, const char *b)
{
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

// The table's first member is its version; a device table also says which
// device it serves.
bool Fits(const Module &m, const void *table)
{
    if (!table)
        return false;
    if (&m == Find("output"))
        return static_cast<const OutputModuleTable *>(table)->version == kOutputModuleVersion;
    const auto *device = static_cast<const DeviceModuleTable *>(table);
    return device->version == kDeviceModuleVersion && SameText(device->type, m.type);
}

const void *Load(const Module &m)
{
    std::lock_guard lock(LoadMutex());
    if (m.tried)
        return m.table;
    m.tried = true;
    const std::string dir = ModuleDirectory();
    const std::string path = dir + "/sonabar_" + m.name + ".so";
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "sonabar: cannot load the %s module: %s\n", m.name, dlerror());
        return nullptr;
    }
    using Entry = const void *(*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "sonabar_backend"));
    const void *table = entry ? entry() : nullptr;
    if (!Fits(m, table)) {
        std::fprintf(stderr, "sonabar: %s is not a module of this version of the program\n",
                     path.c_str());
        dlclose(handle);
        return nullptr;
    }
    m.table = table;
    return table;
}

// What the module plays: its table's list once it is loaded, else ours.
const char *const *Extensions(const Module &m)
{
    return m.table ? static_cast<const DeviceModuleTable *>(m.table)->extensions : m.extensions;
}

} // namespace

std::string ModuleDirectory()
{
    {
        std::lock_guard lock(DirectoryMutex());
        if (!DirectoryForTest().empty())
            return DirectoryForTest();
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
    const fs::path beside = bin / "lib" / "sonabar";
    if (!ec && fs::is_directory(beside, ec))
        return beside.string();
    return (bin.parent_path() / "lib" / "sonabar").string();
}

bool ModuleLoaded(std::string_view name)
{
    std::lock_guard lock(LoadMutex());
    const Module *m = Find(name);
    return m && m->table;
}

const Module *FindDeviceModule(std::string_view type)
{
    for (const Module &m : kModules)
        if (m.type && kernel::EqualsNoCase(type, m.type))
            return &m;
    return nullptr;
}

const Module *FindDeviceModuleForFile(std::string_view file)
{
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos)
        return nullptr;
    const std::string_view ext = file.substr(dot);
    std::lock_guard lock(LoadMutex());
    for (const Module &m : kModules)
        for (const char *const *e = m.type ? Extensions(m) : nullptr; e && *e; ++e)
            if (kernel::EqualsNoCase(ext, *e))
                return &m;
    return nullptr;
}

const char *DeviceType(const Module &module)
{
    return module.type;
}

bool PlaysFiles(const Module &module)
{
    std::lock_guard lock(LoadMutex());
    const char *const *extensions = Extensions(module);
    return extensions && *extensions;
}

bool AnswersWhileClosed(const Module &module)
{
    return module.answersClosed;
}

const DeviceModuleTable *LoadDeviceModule(const Module &module)
{
    return &module == Find("output") ? nullptr
                                     : static_cast<const DeviceModuleTable *>(Load(module));
}

const DeviceModuleTable *WaveModule()
{
    return LoadDeviceModule(*Find("wave"));
}

const OutputModuleTable *OutputModule()
{
    return static_cast<const OutputModuleTable *>(Load(*Find("output")));
}

std::unique_ptr<Source> OpenSoundFile(const char *path, bool loop)
{
    const DeviceModuleTable *wave = WaveModule();
    return wave ? wave->openSoundFile(path, loop) : nullptr;
}

void SetModuleDirectoryForTest(std::string dir)
{
    std::lock_guard lock(DirectoryMutex());
    DirectoryForTest() = std::move(dir);
}

void ForgetSoundFontForTest()
{
    if (!ModuleLoaded("sequencer"))
        return;
    const DeviceModuleTable *seq = LoadDeviceModule(*FindDeviceModule(kSequencerType));
    if (seq && seq->forgetForTest)
        seq->forgetForTest();
}

} // namespace mmsys
