// SHELL: the names of a drop, read from the block USER made of it.
#include "platform/shell/shell.h"

#include "platform/user/seam.h"
#include "platform/user/user.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{

// The names of the drop last asked about, split once: a loop over a drop of
// many names asks for each by its index, and a scan from the start for every
// one of them would make that loop quadratic.
struct SplitDrop {
    HDROP drop = 0;
    std::string_view block;
    std::vector<std::string_view> names;
};
SplitDrop lastDrop;

const std::vector<std::string_view> &NamesOf(HDROP drop)
{
    const std::string_view block = user::DropBlock(drop);
    if (drop == lastDrop.drop && block.data() == lastDrop.block.data() &&
        block.size() == lastDrop.block.size())
        return lastDrop.names;
    lastDrop = SplitDrop{drop, block, {}};
    // Names, each ending in a NUL, and one more NUL after the last.
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = block.find('\0', at);
        if (end == std::string_view::npos || end == at)
            break;
        lastDrop.names.push_back(block.substr(at, end - at));
        at = end + 1;
    }
    return lastDrop.names;
}

} // namespace

void DragAcceptFiles(HWND window, BOOL accept)
{
    const LONG ex = GetWindowLong(window, GWL_EXSTYLE);
    SetWindowLong(window, GWL_EXSTYLE,
                  accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~LONG(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    // Whatever the answer, the caller's buffer holds a text afterwards.
    if (buffer && size > 0)
        buffer[0] = '\0';
    const std::vector<std::string_view> &names = NamesOf(drop);
    if (index == 0xFFFF || index == 0xFFFFFFFF)
        return static_cast<UINT>(names.size());
    if (index >= names.size())
        return 0;
    const std::string_view name = names[index];
    if (!buffer || size == 0)
        return static_cast<UINT>(name.size());
    const std::size_t n = std::min<std::size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

void DragFinish(HDROP drop)
{
    if (drop == lastDrop.drop)
        lastDrop = SplitDrop{};
    user::FreeDrop(drop);
}
