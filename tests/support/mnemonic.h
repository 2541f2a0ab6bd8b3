// The letter a shown text's mnemonic marks, for tests that check that no two
// texts of one window share one.
#pragma once

#include <QString>

namespace testsupport
{

// In lower case; empty for none ("&&" is a plain "&").
inline QString MnemonicOf(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text.mid(i + 1, text[i + 1].isHighSurrogate() ? 2 : 1).toLower();
    }
    return {};
}

} // namespace testsupport
