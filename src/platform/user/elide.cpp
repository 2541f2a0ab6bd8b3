#include "platform/user/elide.h"

#include <QFontMetrics>

namespace user
{

QString ElideMiddleKeepingEnd(const QFontMetrics &metrics, const QString &text, int width,
                              int flags)
{
    const auto fits = [&](const QString &s) { return metrics.size(flags, s).width() <= width; };
    if (fits(text))
        return text;
    const QString ellipsis(QChar(0x2026));
    const qsizetype slash = text.lastIndexOf('/');
    const QString tail = slash > 0 ? text.mid(slash) : QString();
    // No path: its start and its end (an extension) stay.  A name too long
    // itself: as much of its end as fits.
    if (tail.isEmpty())
        return metrics.elidedText(text, Qt::ElideMiddle, width, flags);
    if (!fits(ellipsis + tail))
        return metrics.elidedText(text, Qt::ElideLeft, width, flags);
    // The longest start that still leaves room for the ellipsis and the name.
    qsizetype low = 0;
    qsizetype high = slash;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (fits(text.left(mid) + ellipsis + tail))
            low = mid;
        else
            high = mid - 1;
    }
    if (low > 0 && text.at(low - 1).isHighSurrogate())
        --low;
    return text.left(low) + ellipsis + tail;
}

} // namespace user
