// The registry of the device modules, which finds the one serving a device,
// and loads each once through KERNEL's module loader.
#include "platform/mmsystem/backends.h"
#include "platform/kernel/module_loader.h"
#include "platform/kernel/text.h"

#include <cstring>
#include <mutex>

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

const void *Load(const Module &m)
{
    std::lock_guard lock(LoadMutex());
    if (m.tried)
        return m.table;
    m.tried = true;
    const std::string what = std::string("the ") + m.name + " module";
    const bool output = &m == Find("output");
    // A device table also says which device it serves.
    m.table = kernel::LoadModule({
        .file = std::string("sonabar_") + m.name + ".so",
        .what = what,
        .entry = "sonabar_backend",
        .version = output ? kOutputModuleVersion : kDeviceModuleVersion,
        .fits = output ? std::function<bool(const void *)>()
                       : [&m](const void *table) {
                             return SameText(static_cast<const DeviceModuleTable *>(table)->type,
                                             m.type);
                         },
    });
    return m.table;
}

// What the module plays: its table's list once it is loaded, else ours.
const char *const *Extensions(const Module &m)
{
    return m.table ? static_cast<const DeviceModuleTable *>(m.table)->extensions : m.extensions;
}

} // namespace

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

void PrepareOutput()
{
    const OutputModuleTable *output = OutputModule();
    if (output && output->prepare)
        output->prepare();
}

std::unique_ptr<Source> OpenSoundFile(const char *path, bool loop)
{
    const DeviceModuleTable *wave = WaveModule();
    return wave ? wave->openSoundFile(path, loop) : nullptr;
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
