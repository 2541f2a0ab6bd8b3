// SHELL: the names of a drop, read from the block USER made of it.
#include "platform/shell/shell.h"

#include "platform/user/seam.h"
#include "platform/user/user.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{

// Name index of the block, or nothing past the last.
bool NameAt(std::string_view block, UINT index, std::string_view &name)
{
    std::size_t at = 0;
    for (UINT i = 0;; ++i) {
        const std::size_t end = block.find('\0', at);
        if (end == std::string_view::npos || end == at)
            return false; // the block's final NUL: no more names
        if (i == index) {
            name = block.substr(at, end - at);
            return true;
        }
        at = end + 1;
    }
}

UINT NameCount(std::string_view block)
{
    UINT n = 0;
    std::string_view name;
    while (NameAt(block, n, name))
        ++n;
    return n;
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
    const std::string_view block = user::DropBlock(drop);
    if (index == 0xFFFF || index == 0xFFFFFFFF)
        return NameCount(block);
    std::string_view name;
    if (!NameAt(block, index, name))
        return 0;
    if (!buffer || size == 0)
        return static_cast<UINT>(name.size());
    const std::size_t n = std::min<std::size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

void DragFinish(HDROP drop)
{
    user::FreeDrop(drop);
}
