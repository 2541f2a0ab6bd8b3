// Text calls: wvsprintf (the printf conversions the program uses, bounded by
// the buffer) and lstrcmpi.
#include "platform/user/user.h"

#include "platform/user/text_order.h"

#include <cstdio>

int wvsprintf(LPSTR buffer, std::size_t size, LPCSTR format, va_list args)
{
    if (!buffer || size == 0)
        return 0;
    if (!format) {
        buffer[0] = '\0';
        return 0;
    }
    const int n = std::vsnprintf(buffer, size, format, args);
    // After a failed conversion the buffer's contents can't be relied on, so it is made an empty
    // string.
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the whole text needed, not what fitted: 12 characters into a
    // size of 8 give n = 12, and 7 is returned.
    return static_cast<std::size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int wsprintf(LPSTR buffer, std::size_t size, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = wvsprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int lstrcmpi(LPCSTR a, LPCSTR b)
{
    // A null on either side is compared as empty text.
    return user::TextOrder::Current().CompareNoCase(a ? a : "", b ? b : "");
}
