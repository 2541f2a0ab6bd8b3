// A stand-in for the toolkit module: every call is noted by its slot, and a
// few answer as the tests need.
#include "toolkit/fake_toolkit.h"

#include <cstddef>
#include <cstring>

using toolkit::ToolkitTable;

namespace
{

FakeToolkitLog fakeLog;

void Note(std::size_t slot)
{
    fakeLog.calls.push_back(slot);
}

template <std::size_t Slot, typename F> struct Fake;
// Takes the slot's pointer type apart so that Call gets exactly that signature. The offset is a
// template argument because a plain function pointer carries no data.
template <std::size_t Slot, typename R, typename... A> struct Fake<Slot, R (*)(A...)> {
    static R Call(A...)
    {
        Note(Slot);
        // Gives 0, false or null, and is valid for void as well.
        return R();
    }
};

void FakeDeferWindowSystem(int &argc, char **argv)
{
    Note(offsetof(ToolkitTable, DeferWindowSystem));
    // The address is kept, not the count, so a test can tell that its own variable was passed.
    fakeLog.deferredArgc = &argc;
    fakeLog.deferredArgv = argv;
}

void FakeRegisterResources(const ResourceTable *table)
{
    Note(offsetof(ToolkitTable, RegisterResources));
    fakeLog.resources.push_back(table);
}

int FakeFinishWindowSystem(int code)
{
    Note(offsetof(ToolkitTable, FinishWindowSystem));
    return code + kFakeFinishOffset;
}

HACCEL FakeLoadAccelerators(HINSTANCE, LPCSTR name)
{
    Note(offsetof(ToolkitTable, LoadAccelerators));
    return std::strcmp(name, kFakeAcceleratorName) == 0 ? kFakeAcceleratorHandle : 0;
}

int FakeTranslateAccelerator(HWND, HACCEL haccel, MSG *)
{
    Note(offsetof(ToolkitTable, TranslateAccelerator));
    fakeLog.translatedWith.push_back(haccel);
    return 1;
}

LRESULT FakeSendMessage(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    Note(offsetof(ToolkitTable, SendMessage));
    // Mixes both arguments into the answer: window 3 and message 4 give 3004.
    return static_cast<LRESULT>(hwnd) * 1000 + message;
}

struct Table : ToolkitTable {
    Table()
    {
        version = toolkit::kToolkitTableVersion;
#define SONABAR_FAKE_SLOT(scope, name)                                                             \
    name = &Fake<offsetof(ToolkitTable, name), decltype(ToolkitTable::name)>::Call;
        // Must run before the assignments below, as it fills their slots too and would overwrite
        // them.
        SONABAR_TOOLKIT_CALLS(SONABAR_FAKE_SLOT)
#undef SONABAR_FAKE_SLOT
        ToolkitTable::DeferWindowSystem = &FakeDeferWindowSystem;
        ToolkitTable::RegisterResources = &FakeRegisterResources;
        ToolkitTable::FinishWindowSystem = &FakeFinishWindowSystem;
        ToolkitTable::LoadAccelerators = &FakeLoadAccelerators;
        ToolkitTable::TranslateAccelerator = &FakeTranslateAccelerator;
        ToolkitTable::SendMessage = &FakeSendMessage;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) const ToolkitTable *sonabar_toolkit_table()
{
    // Built on the first call; the returned pointer stays good while the module is loaded.
    static const Table table;
    return &table;
}

extern "C" __attribute__((visibility("default"))) FakeToolkitLog *fake_toolkit_log()
{
    return &fakeLog;
}
