// Small handles for the layer's objects: windows, menus, accelerator tables,
// drops and MCI devices.  A handle is 16 bits and never 0.  A freed handle
// comes back only after every other one of its range has been issued (slow
// reuse), so a stale handle rarely names a newer object.
#pragma once

#include "platform/wintypes.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kernel
{

// Window handles and MCI device ids never overlap: code that is given either
// (a notification's wParam, a command's lParam) tells them apart by value.
constexpr WORD kMciDeviceIdFirst = 0x0001;
constexpr WORD kMciDeviceIdLast = 0x0FFF;
constexpr WORD kWindowHandleFirst = 0x1000;
constexpr WORD kWindowHandleLast = 0xFFFE; // 0xFFFF means "every window" or "every device"
static_assert(kMciDeviceIdLast < kWindowHandleFirst);

// Issues handles of [first, last] in turn, skipping those still in use.
class HandleRange
{
public:
    constexpr HandleRange(WORD first, WORD last) : first_(first), last_(last), next_(first) {}

    // The next free handle after the last one issued, or 0 when all are in use.
    WORD Issue(const std::function<bool(WORD)> &inUse)
    {
        const unsigned size = unsigned(last_) - first_ + 1;
        for (unsigned tries = 0; tries < size; ++tries) {
            const WORD h = next_;
            next_ = next_ == last_ ? first_ : WORD(next_ + 1);
            if (!inUse(h))
                return h;
        }
        return 0;
    }

    bool Contains(WORD h) const { return h >= first_ && h <= last_; }

private:
    WORD first_;
    WORD last_;
    WORD next_;
};

// Values by handle.  Find gives null for 0, a handle of another range, or one
// that was removed.
template <typename T> class HandleTable
{
public:
    explicit HandleTable(WORD first = 1, WORD last = 0xFFFE) : range_(first, last), first_(first) {}

    WORD Add(T value)
    {
        const WORD h = range_.Issue([this](WORD x) { return Find(x) != nullptr; });
        if (h == 0)
            return 0;
        const std::size_t slot = h - first_;
        if (slot >= slots_.size())
            slots_.resize(slot + 1);
        slots_[slot] = std::move(value);
        return h;
    }

    T *Find(WORD h)
    {
        if (!range_.Contains(h) || std::size_t(h - first_) >= slots_.size())
            return nullptr;
        std::optional<T> &slot = slots_[h - first_];
        return slot ? &*slot : nullptr;
    }

    void Remove(WORD h)
    {
        if (Find(h))
            slots_[h - first_].reset();
    }

    // Calls f(handle, value) for every value, in handle order.
    template <typename F> void ForEach(F &&f)
    {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i])
                f(WORD(first_ + i), *slots_[i]);
    }

private:
    HandleRange range_;
    WORD first_;
    std::vector<std::optional<T>> slots_;
};

} // namespace kernel
