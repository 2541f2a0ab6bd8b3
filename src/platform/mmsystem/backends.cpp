// Loading the device modules, and the layer's entry points that hand over to
// them.  Each module is opened once, with RTLD_LOCAL so its libraries stay out
// of everyone else's symbol lookups, and is never closed.
#include "platform/mmsystem/backends.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace mmsys
{

namespace
{

struct Module {
    const char *name;
    const void *table = nullptr;
    bool tried = false;
};

Module g_modules[] = {{"output"}, {"wave"}, {"sequencer"}, {"cdaudio"}};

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

Module *Find(const char *name)
{
    for (Module &m : g_modules)
        if (std::string_view(m.name) == name)
            return &m;
    return nullptr;
}

// The table's first member is its version.
const void *Load(Module &m)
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
    if (!table || *static_cast<const unsigned *>(table) != kBackendVersion) {
        std::fprintf(stderr, "sonabar: %s is not a module of this version of the program\n",
                     path.c_str());
        dlclose(handle);
        return nullptr;
    }
    m.table = table;
    return table;
}

// The modules call back into the layer: the mixer, the device table, the
// command parser and the opening of media files.  Whatever can load a module
// keeps those parts in the program, used by it or not.
[[gnu::used]] const void *const kCalledByModules[] = {
    reinterpret_cast<const void *>(&Mixer::Get),
    reinterpret_cast<const void *>(&FormatMsf),
    reinterpret_cast<const void *>(&ParseMciPosition),
    reinterpret_cast<const void *>(&IsMediaFile),
};

template <class Table> const Table *Get(const char *name)
{
    Module *m = Find(name);
    return m ? static_cast<const Table *>(Load(*m)) : nullptr;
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

void SetModuleDirectoryForTest(std::string dir)
{
    std::lock_guard lock(DirectoryMutex());
    DirectoryForTest() = std::move(dir);
}

bool ModuleLoaded(const char *name)
{
    std::lock_guard lock(LoadMutex());
    Module *m = Find(name);
    return m && m->table;
}

const OutputBackend *OutputModule()
{
    return Get<OutputBackend>("output");
}

const WaveBackend *WaveModule()
{
    return Get<WaveBackend>("wave");
}

const SequencerBackend *SequencerModule()
{
    return Get<SequencerBackend>("sequencer");
}

const CdAudioBackend *CdAudioModule()
{
    return Get<CdAudioBackend>("cdaudio");
}

// The entry points the rest of the layer calls; a missing module is the
// device "not installed".

std::unique_ptr<Source> OpenSoundFile(const char *path, bool loop)
{
    const WaveBackend *wave = WaveModule();
    return wave ? wave->openFile(path, loop) : nullptr;
}

MCIERROR OpenSequencer(const std::string &path, std::shared_ptr<MciDevice> &device)
{
    const SequencerBackend *seq = SequencerModule();
    return seq ? seq->open(path, device) : MCIERR_DEVICE_NOT_INSTALLED;
}

void ForgetSoundFontForTest()
{
    if (ModuleLoaded("sequencer"))
        SequencerModule()->forgetSoundFont();
}

MCIERROR OpenCdAudio(std::shared_ptr<MciDevice> &device)
{
    const CdAudioBackend *cd = CdAudioModule();
    return cd ? cd->open(device) : MCIERR_DEVICE_NOT_INSTALLED;
}

MCIERROR CdStatusClosed(const MciRequest &request, std::string &reply)
{
    const CdAudioBackend *cd = CdAudioModule();
    return cd ? cd->statusClosed(request, reply) : MCIERR_DEVICE_NOT_INSTALLED;
}

} // namespace mmsys
