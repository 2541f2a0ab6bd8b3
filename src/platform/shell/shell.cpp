// Drop handles: the names of one drop, until DragFinish.
#include "platform/shell/shell.h"

#include "platform/user/internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

std::map<HDROP, std::vector<std::string>> drops;
HDROP nextDrop = 1;

} // namespace

void DragAcceptFiles(HWND window, BOOL accept)
{
    user::RecordPtr r = user::Record(window);
    if (!r)
        return;
    r->acceptDrops = accept;
    if (r->widget)
        r->widget->setAcceptDrops(accept);
}

HDROP MakeDropHandle(const char *const *paths, unsigned count)
{
    HDROP h = nextDrop;
    for (int tries = 0; drops.count(h) || h == 0; ++tries) {
        if (tries > 0xFFFF)
            return 0;
        ++h;
    }
    nextDrop = static_cast<HDROP>(h + 1);
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i)
        if (paths[i])
            names.emplace_back(paths[i]);
    drops[h] = std::move(names);
    return h;
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    auto it = drops.find(drop);
    if (it == drops.end())
        return 0;
    const auto &names = it->second;
    if (index == 0xFFFF || index == 0xFFFFFFFF)
        return static_cast<UINT>(names.size());
    if (index >= names.size())
        return 0;
    const std::string &name = names[index];
    if (!buffer || size == 0)
        return static_cast<UINT>(name.size());
    const std::size_t n = std::min<std::size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

void DragFinish(HDROP drop)
{
    drops.erase(drop);
}
