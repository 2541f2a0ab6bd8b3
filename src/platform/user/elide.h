// Eliding a text to a width (layer-private): the statics and the list box
// cut long paths alike.
#pragma once

#include <QString>

class QFontMetrics;

namespace user
{

// A text cut to a width with an ellipsis in its middle, keeping its last
// path element (a file name) whole; where that does not fit, the ellipsis
// leads and the end stays.  flags as for QFontMetrics::size.
QString ElideMiddleKeepingEnd(const QFontMetrics &metrics, const QString &text, int width,
                              int flags = 0);

} // namespace user
