// The order texts sort in (layer-private): the platform's case-blind compare,
// which lstrcmpi answers and sorted list boxes and listings keep.  It follows
// the collation of LC_COLLATE, with letters folded as that locale folds them;
// under C and POSIX (and C.UTF-8, whose collation is the bytes' order) it is
// the bytes with ASCII letters folded, at the cost of a few byte compares.
#pragma once

#include "platform/kernel/text.h"

#include <cstdint>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace user
{

class TextOrder
{
public:
    // The order of the current LC_COLLATE: cheap enough to ask each time.
    static TextOrder Current();

    // True when texts compare as their bytes with ASCII letters folded.
    bool Plain() const { return locale_ == nullptr; }

    // lstrcmpi's answer: negative, zero or positive.  Zero only for texts
    // equal with ASCII letters folded, in any locale: texts the collation
    // holds equal keep the plain order among themselves.
    int CompareNoCase(std::string_view a, std::string_view b) const
    {
        return locale_ ? CollateNoCase(a, b) : ComparePlainNoCase(a, b);
    }
    // A sorted list box's order: CompareNoCase, then the bytes, so that the
    // order is total.
    int Compare(std::string_view a, std::string_view b) const
    {
        const int noCase = CompareNoCase(a, b);
        return noCase != 0 ? noCase : a.compare(b);
    }

    // Only when !Plain(): appends text's collation key to keys.  Two keys
    // compare as bytes (shorter first) as CompareNoCase orders the texts,
    // save for the texts it holds equal by collation: it compares by them.
    void AppendKey(std::string_view text, std::string &keys) const;

    // The plain order without regard to case.  Equal bytes fold equally:
    // sorted names often share a long beginning (a folder's path, a common
    // word), so it is skipped eight bytes at a time before folding.
    static int ComparePlainNoCase(std::string_view a, std::string_view b)
    {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        std::size_t same = 0;
        for (; same + 8 <= n; same += 8) {
            std::uint64_t wordA;
            std::uint64_t wordB;
            std::memcpy(&wordA, a.data() + same, 8);
            std::memcpy(&wordB, b.data() + same, 8);
            if (wordA != wordB)
                break;
        }
        return kernel::CompareNoCase(a.substr(same), b.substr(same));
    }

private:
    explicit TextOrder(locale_t locale) : locale_(locale) {}
    int CollateNoCase(std::string_view a, std::string_view b) const;

    // Null for the plain order; else owned by this thread's cache.
    locale_t locale_ = nullptr;
};

} // namespace user
