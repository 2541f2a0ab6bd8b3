// The player's side of the toolkit module: every call of toolkit_calls.h,
// forwarded to the module, which is loaded on the first call that needs it.
// Until then there is no window, no box and no bus connection, so the calls
// that only ask about those, or end them, are answered here without loading
// anything; so are the resources and the accelerator table, which are handed
// on when the module comes.
#include "platform/toolkit/toolkit_calls.h"

#include "platform/kernel/module_loader.h"
#include "platform/kernel/session_bus.h"

#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using toolkit::ToolkitTable;

namespace
{

std::mutex keptMutex;
// Kept for the module: the deferred start's arguments and the resources
// registered before it came.
int *deferredArgc = nullptr;
char **deferredArgv = nullptr;
std::vector<const ResourceTable *> keptResources;

std::atomic<const ToolkitTable *> loadedTable{nullptr};

// Loads the module and hands it what was kept; the table is published under
// the same lock, so nothing registered meanwhile is lost.
void OpenModule()
{
    const auto *table = static_cast<const ToolkitTable *>(kernel::LoadModule({
        .file = toolkit::kToolkitModuleFile,
        .what = "the window system",
        .entry = toolkit::kToolkitTableSymbol,
        .version = toolkit::kToolkitTableVersion,
        .fits = {},
    }));
    if (!table)
        return;
    std::lock_guard lock(keptMutex);
    if (deferredArgc)
        table->DeferWindowSystem(*deferredArgc, deferredArgv);
    for (const ResourceTable *resources : keptResources)
        table->RegisterResources(resources);
    keptResources.clear();
    loadedTable.store(table, std::memory_order_release);
}

// The module's table, loading it on the first call; null when it cannot be
// loaded (said once on standard error), and then every call does nothing.
const ToolkitTable *Toolkit()
{
    static std::once_flag once;
    std::call_once(once, OpenModule);
    return loadedTable.load(std::memory_order_acquire);
}

// The table if the module is loaded already; never loads it.
const ToolkitTable *ToolkitIfLoaded()
{
    return loadedTable.load(std::memory_order_acquire);
}

// Calls `slot` of the module's table, or gives the result type's zero when
// the module cannot be loaded.
template <auto Slot, typename... Args> auto Forward(const ToolkitTable *table, Args &&...args)
{
    using Result =
        std::invoke_result_t<std::remove_reference_t<decltype(std::declval<ToolkitTable>().*Slot)>,
                             Args...>;
    if (table)
        return (table->*Slot)(std::forward<Args>(args)...);
    return Result();
}

template <auto Slot, typename... Args> auto Call(Args &&...args)
{
    return Forward<Slot>(Toolkit(), std::forward<Args>(args)...);
}

// Accelerator tables loaded before the module: the name is kept, and the
// module's table is loaded the first time a key is translated with it.
struct AcceleratorLoad {
    HINSTANCE instance;
    std::string name;
    HACCEL loaded;
};
std::vector<AcceleratorLoad> acceleratorLoads;

} // namespace

// ---------------------------------------------------------------------------
// Answered here until the module is loaded.

void DeferWindowSystem(int &argc, char **argv)
{
    // The sound libraries look up the bus too, before any window is shown.
    kernel::ForbidSessionBusAutolaunch();
    {
        std::lock_guard lock(keptMutex);
        deferredArgc = &argc;
        deferredArgv = argv;
    }
    Forward<&ToolkitTable::DeferWindowSystem>(ToolkitIfLoaded(), argc, argv);
}

void RegisterResources(const ResourceTable *table)
{
    {
        std::lock_guard lock(keptMutex);
        if (!ToolkitIfLoaded()) {
            keptResources.push_back(table);
            return;
        }
    }
    Forward<&ToolkitTable::RegisterResources>(ToolkitIfLoaded(), table);
}

int FinishWindowSystem(int code)
{
    const ToolkitTable *table = ToolkitIfLoaded();
    return table ? table->FinishWindowSystem(code) : code;
}

// Without the module no window of ours exists.
BOOL IsWindow(HWND hwnd)
{
    return Forward<&ToolkitTable::IsWindow>(ToolkitIfLoaded(), hwnd);
}

BOOL CheckBreakKey()
{
    return Forward<&ToolkitTable::CheckBreakKey>(ToolkitIfLoaded());
}

void BeginBlockingWait()
{
    Forward<&ToolkitTable::BeginBlockingWait>(ToolkitIfLoaded());
}

void EndBlockingWait()
{
    Forward<&ToolkitTable::EndBlockingWait>(ToolkitIfLoaded());
}

BOOL WaitForWindowEvents(int wakeFd)
{
    return Forward<&ToolkitTable::WaitForWindowEvents>(ToolkitIfLoaded(), wakeFd);
}

// Safe from any thread.  A message for the queue itself (no window) needs
// the module; one for a window that cannot exist fails, as for any bad
// handle.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const ToolkitTable *table = hwnd == 0 ? Toolkit() : ToolkitIfLoaded();
    return Forward<&ToolkitTable::PostMessage>(table, hwnd, message, wParam, lParam);
}

// Any window of this process (no class, no caption) is none yet; a named one
// may be another copy's, which the module asks.
HWND FindWindow(LPCSTR className, LPCSTR caption)
{
    const ToolkitTable *table = className || caption ? Toolkit() : ToolkitIfLoaded();
    return Forward<&ToolkitTable::FindWindow>(table, className, caption);
}

void RevokeMediaPlayer()
{
    Forward<&ToolkitTable::RevokeMediaPlayer>(ToolkitIfLoaded());
}

void RemoveMainThreadPlayListener(int id)
{
    Forward<&ToolkitTable::RemoveMainThreadPlayListener>(ToolkitIfLoaded(), id);
}

// The handles given out are the front's own: 1 + the index of the load.
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name)
{
    if (!name)
        return 0;
    HACCEL loaded = 0;
    if (const ToolkitTable *table = ToolkitIfLoaded()) {
        loaded = table->LoadAccelerators(instance, name);
        if (!loaded)
            return 0;
    }
    acceleratorLoads.push_back({instance, name, loaded});
    return static_cast<HACCEL>(acceleratorLoads.size());
}

int TranslateAccelerator(HWND hwnd, HACCEL haccel, MSG *msg)
{
    if (haccel == 0 || haccel > acceleratorLoads.size())
        return 0;
    AcceleratorLoad &load = acceleratorLoads[haccel - 1];
    const ToolkitTable *table = Toolkit();
    if (table && !load.loaded)
        load.loaded = table->LoadAccelerators(load.instance, load.name.c_str());
    if (!load.loaded)
        return 0;
    return Forward<&ToolkitTable::TranslateAccelerator>(table, hwnd, load.loaded, msg);
}

// ---------------------------------------------------------------------------
// Everything else loads the module.

bool StartWindowSystem(int &argc, char **argv)
{
    return Call<&ToolkitTable::StartWindowSystem>(argc, argv);
}

BOOL BringWindowToTop(HWND hwnd)
{
    return Call<&ToolkitTable::BringWindowToTop>(hwnd);
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags)
{
    return Call<&ToolkitTable::CheckMenuItem>(menu, id, flags);
}

DWORD CommDlgExtendedError()
{
    return Call<&ToolkitTable::CommDlgExtendedError>();
}

HWND CreateDialog(LPCSTR templateName, HWND parent, WNDPROC handler, LPARAM initParam)
{
    return Call<&ToolkitTable::CreateDialog>(templateName, parent, std::move(handler), initParam);
}

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Call<&ToolkitTable::DefDlgProc>(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Call<&ToolkitTable::DefWindowProc>(hwnd, message, wParam, lParam);
}

BOOL DestroyWindow(HWND hwnd)
{
    return Call<&ToolkitTable::DestroyWindow>(hwnd);
}

LRESULT DispatchMessage(const MSG *msg)
{
    return Call<&ToolkitTable::DispatchMessage>(msg);
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    return Call<&ToolkitTable::EnableWindow>(hwnd, enable);
}

BOOL EndDialog(HWND dialog, int result)
{
    return Call<&ToolkitTable::EndDialog>(dialog, result);
}

HWND GetDlgItem(HWND dialog, int id)
{
    return Call<&ToolkitTable::GetDlgItem>(dialog, id);
}

HMENU GetMenu(HWND hwnd)
{
    return Call<&ToolkitTable::GetMenu>(hwnd);
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags)
{
    return Call<&ToolkitTable::GetMenuState>(menu, id, flags);
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last)
{
    return Call<&ToolkitTable::GetMessage>(msg, hwnd, first, last);
}

BOOL GetOpenFileName(OPENFILENAME *ofn)
{
    return Call<&ToolkitTable::GetOpenFileName>(ofn);
}

BOOL GetSaveFileName(OPENFILENAME *ofn)
{
    return Call<&ToolkitTable::GetSaveFileName>(ofn);
}

LONG GetWindowLong(HWND hwnd, int index)
{
    return Call<&ToolkitTable::GetWindowLong>(hwnd, index);
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    return Call<&ToolkitTable::GetWindowText>(hwnd, buffer, size);
}

BOOL IsDialogMessage(HWND dialog, MSG *msg)
{
    return Call<&ToolkitTable::IsDialogMessage>(dialog, msg);
}

BOOL IsWindowEnabled(HWND hwnd)
{
    return Call<&ToolkitTable::IsWindowEnabled>(hwnd);
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    return Call<&ToolkitTable::LoadCursor>(instance, name);
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    return Call<&ToolkitTable::MessageBox>(owner, text, caption, style);
}

BOOL PeekMessage(MSG *msg, HWND hwnd, UINT first, UINT last, UINT flags)
{
    return Call<&ToolkitTable::PeekMessage>(msg, hwnd, first, last, flags);
}

void PostQuitMessage(int exitCode)
{
    Call<&ToolkitTable::PostQuitMessage>(exitCode);
}

void PublishWindow(HWND hwnd)
{
    Call<&ToolkitTable::PublishWindow>(hwnd);
}

BOOL RegisterClass(LPCSTR className, LPCSTR iconName)
{
    return Call<&ToolkitTable::RegisterClass>(className, iconName);
}

UINT RegisterWindowMessage(LPCSTR text)
{
    return Call<&ToolkitTable::RegisterWindowMessage>(text);
}

int RunModalLoop(HWND dialog, HWND owner)
{
    return Call<&ToolkitTable::RunModalLoop>(dialog, owner);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Call<&ToolkitTable::SendMessage>(hwnd, message, wParam, lParam);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    return Call<&ToolkitTable::SetCursor>(cursor);
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    return Call<&ToolkitTable::SetDlgItemText>(dialog, id, text);
}

HWND SetFocus(HWND hwnd)
{
    return Call<&ToolkitTable::SetFocus>(hwnd);
}

void SetTerminationWindow(HWND window)
{
    Call<&ToolkitTable::SetTerminationWindow>(window);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    return Call<&ToolkitTable::SetWindowLong>(hwnd, index, value);
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    return Call<&ToolkitTable::SetWindowProc>(hwnd, std::move(proc));
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    return Call<&ToolkitTable::SetWindowText>(hwnd, text);
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    return Call<&ToolkitTable::ShowWindow>(hwnd, cmd);
}

BOOL TranslateMessage(const MSG *msg)
{
    return Call<&ToolkitTable::TranslateMessage>(msg);
}

int AddMainThreadPlayListener(
    std::function<void(const std::string &event, const std::string &name)> listener)
{
    return Call<&ToolkitTable::AddMainThreadPlayListener>(std::move(listener));
}

void MediaPlayerSeeked(long long position)
{
    Call<&ToolkitTable::MediaPlayerSeeked>(position);
}

bool RegisterMediaPlayer(const mpris::PlayerDescription &description, mpris::PlayerCalls calls,
                         const mpris::PlayerState &state)
{
    return Call<&ToolkitTable::RegisterMediaPlayer>(description, std::move(calls), state);
}

void UpdateMediaPlayer(const mpris::PlayerState &state)
{
    Call<&ToolkitTable::UpdateMediaPlayer>(state);
}

std::string_view user::DropBlock(HDROP drop)
{
    return Call<&ToolkitTable::DropBlock>(drop);
}

void user::FreeDrop(HDROP drop)
{
    Call<&ToolkitTable::FreeDrop>(drop);
}
