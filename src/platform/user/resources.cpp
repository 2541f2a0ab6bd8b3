// The program's resource tables, looked up by name without regard to case.
#include "platform/user/internal.h"

#include "platform/kernel/catalogue.h"
#include "platform/user/lazy_icon.h"

#include "platform/kernel/text.h"

#include <QApplication>
#include <QIcon>

#include <algorithm>
#include <cstring>
#include <map>

namespace
{

std::vector<const ResourceTable *> tables;

struct ClassInfo {
    std::string name;
    std::string icon;
};
std::vector<ClassInfo> classes;

template <typename T, typename Get> const T *FindByName(LPCSTR name, Get get)
{
    if (!name)
        return nullptr;
    for (const ResourceTable *t : tables)
        for (const T *item : get(*t))
            if (item && item->name && kernel::EqualsNoCase(item->name, name))
                return item;
    return nullptr;
}

} // namespace

void RegisterResources(const ResourceTable *table)
{
    if (table)
        tables.push_back(table);
}

const DialogTemplate *FindDialogTemplate(LPCSTR name)
{
    return FindByName<DialogTemplate>(name, [](const ResourceTable &t) { return t.dialogs; });
}

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    for (const ResourceTable *t : tables)
        for (const StringResource &string : t->strings)
            if (string.id == id && string.text) {
                const char *shown = kernel::Translate(string.text);
                const std::size_t length = std::strlen(shown);
                // A text cut short ends before a character, not inside one.
                const std::size_t n =
                    kernel::CharacterStart(std::string_view(shown, length),
                                           std::min(length, static_cast<std::size_t>(size - 1)));
                std::memcpy(buffer, shown, n);
                buffer[n] = '\0';
                return static_cast<int>(n);
            }
    return 0;
}

const MenuTemplate *FindMenuTemplate(LPCSTR name)
{
    return FindByName<MenuTemplate>(name, [](const ResourceTable &t) { return t.menus; });
}

const AcceleratorTemplate *FindAcceleratorTemplate(LPCSTR name)
{
    return FindByName<AcceleratorTemplate>(name,
                                           [](const ResourceTable &t) { return t.accelerators; });
}

BOOL RegisterClass(LPCSTR className, LPCSTR iconName)
{
    if (!className)
        return FALSE;
    for (const ClassInfo &c : classes)
        if (kernel::EqualsNoCase(c.name, className))
            return FALSE;
    classes.push_back({className, iconName ? iconName : ""});
    // The first class icon is the application's, for the windows that have
    // none of their own.
    if (iconName && qApp)
        user::AfterFirstExpose([icon = user::IconFromResource(iconName)] {
            if (QApplication::windowIcon().isNull())
                QApplication::setWindowIcon(icon);
        });
    return TRUE;
}

namespace user
{

std::string ClassIconName(const std::string &className)
{
    for (const ClassInfo &c : classes)
        if (kernel::EqualsNoCase(c.name, className))
            return c.icon;
    return {};
}

QIcon IconFromResource(LPCSTR name)
{
    const IconTemplate *t =
        FindByName<IconTemplate>(name, [](const ResourceTable &r) { return r.icons; });
    if (!t)
        return QIcon();
    // One icon per template: the application and every window of that class
    // share it, so each size is decoded once.  Never destroyed: its pixmaps
    // may not be freed after the toolkit has gone.
    static auto *made = new std::map<const IconTemplate *, QIcon>;
    auto found = made->find(t);
    if (found == made->end())
        found = made->emplace(t, LazyIcon(t->images)).first;
    return found->second;
}

// Putting an icon on a window turns every one of its sizes into the window
// manager's property, some milliseconds for the program's icon; so the first
// window goes on the screen without it.
void GiveClassIcon(QWidget *frame, const QIcon &icon)
{
    AfterFirstExpose([frame = QPointer<QWidget>(frame), icon] {
        // One that would show the application's icon has it already; setting
        // it as its own would make the property again.
        if (frame && icon.cacheKey() != QApplication::windowIcon().cacheKey())
            frame->setWindowIcon(icon);
    });
}

} // namespace user
