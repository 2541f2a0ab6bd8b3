#include "platform/user/text_order.h"

#include <cwctype>
#include <langinfo.h>

namespace user
{

namespace
{

// The collation in use on this thread, made again only when LC_COLLATE
// names another locale.
struct Collation {
    std::string name;
    // Null for the plain order: a C-like locale, or one whose characters are
    // not UTF-8, as list entries are.
    locale_t locale = nullptr;

    Collation() = default;
    Collation(const Collation &) = delete;
    Collation &operator=(const Collation &) = delete;
    ~Collation()
    {
        if (locale)
            freelocale(locale);
    }

    void Use(const char *newName)
    {
        if (locale)
            freelocale(locale);
        name = newName;
        locale = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, newName, static_cast<locale_t>(0));
        if (locale && std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") != 0) {
            freelocale(locale);
            locale = nullptr;
        }
    }
};

thread_local Collation collation;

// The character at text[at] and its length in bytes; a byte that begins no
// well-formed UTF-8 character stands alone as U+FFFD.
char32_t DecodeAt(std::string_view text, std::size_t at, std::size_t &length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    length = 1;
    std::size_t more = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (std::size_t i = 1; i <= more; ++i) {
        if (at + i >= text.size() || (byte(i) & 0xC0) != 0x80)
            return 0xFFFD;
        c = c << 6 | (byte(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0xFFFD;
    length = more + 1;
    return c;
}

void AppendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// text with its letters in lower case: ASCII ones as the plain order folds
// them (so texts equal that way stay equal in any locale), the others as the
// locale does.
void Fold(std::string_view text, locale_t locale, std::string &out)
{
    out.clear();
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            out += static_cast<char>(kernel::FoldAscii(lead));
            ++at;
            continue;
        }
        std::size_t length = 0;
        const char32_t c = DecodeAt(text, at, length);
        const wint_t lower = towlower_l(static_cast<wint_t>(c), locale);
        AppendUtf8(lower <= 0x10FFFF && !(lower >= 0xD800 && lower <= 0xDFFF)
                       ? static_cast<char32_t>(lower)
                       : c,
                   out);
        at += length;
    }
}

// Scratch space for a folded text and two keys, kept between calls.
thread_local std::string folded;
thread_local std::string keyA;
thread_local std::string keyB;

} // namespace

TextOrder TextOrder::Current()
{
    const char *name = setlocale(LC_COLLATE, nullptr);
    if (!name || kernel::IsPlainLocaleName(name))
        return TextOrder(nullptr);
    if (collation.name != name)
        collation.Use(name);
    return TextOrder(collation.locale);
}

// By the collation's keys, not strcoll: glibc's strcoll and strxfrm differ
// for some names with characters the collation passes over ("1_a", "1a"),
// and bulk sorts go by the keys.
int TextOrder::CollateNoCase(std::string_view a, std::string_view b) const
{
    if (a == b)
        return 0;
    keyA.clear();
    keyB.clear();
    AppendKey(a, keyA);
    AppendKey(b, keyB);
    const int collated = keyA.compare(keyB);
    if (collated != 0)
        return collated;
    return kernel::CompareNoCase(a, b);
}

void TextOrder::AppendKey(std::string_view text, std::string &keys) const
{
    Fold(text, locale_, folded);
    const std::size_t at = keys.size();
    // Keys of the usual locales take about eight bytes for a character.
    std::size_t room = 8 * folded.size() + 16;
    keys.resize(at + room);
    std::size_t length = strxfrm_l(keys.data() + at, folded.c_str(), room, locale_);
    if (length >= room) {
        room = length + 1;
        keys.resize(at + room);
        length = strxfrm_l(keys.data() + at, folded.c_str(), room, locale_);
    }
    keys.resize(at + length);
}

} // namespace user
