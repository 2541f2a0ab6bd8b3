// Writes the texts of the program's dialog templates and menus as entries of
// a message catalogue template, each with a note of the window it shows in,
// for tools/update-pot.sh.  The string table's texts are marked in its source
// (src/resources/strings.cpp) and taken from there.
//   sonabar_resource_texts > resource-texts.pot
#include "resources/resources.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

std::string Quoted(const char *text)
{
    std::string out = "\"";
    for (const char *p = text; *p; ++p) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out + "\"";
}

bool HasMnemonic(const char *text)
{
    for (const char *p = text; *p; ++p)
        if (*p == '&' && p[1] != '&' && p[1] != '\0')
            return true;
    return false;
}

// Each text once, in the order first met, with every place it shows.
struct Text {
    std::string id;
    std::vector<std::string> notes;
};
std::vector<Text> texts;

void Entry(const char *text, const std::string &where, const std::string &mnemonicScope)
{
    if (!text || !*text)
        return;
    std::string note = where;
    if (HasMnemonic(text) && !mnemonicScope.empty())
        note += " Its mnemonic must differ from the others of " + mnemonicScope + ".";
    for (Text &known : texts)
        if (known.id == text) {
            known.notes.push_back(note);
            return;
        }
    texts.push_back({text, {note}});
}

void Write()
{
    for (const Text &text : texts) {
        for (const std::string &note : text.notes)
            std::printf("#. %s\n", note.c_str());
        std::printf("#: src/resources/templates.cpp\nmsgid %s\nmsgstr \"\"\n\n",
                    Quoted(text.id.c_str()).c_str());
    }
}

const char *KindName(const ControlTemplate &control)
{
    switch (control.kind) {
    case ControlKind::Button:
        return "a button";
    case ControlKind::Edit:
        return "a text box";
    case ControlKind::ListBox:
        return "a list";
    case ControlKind::Static:
        break;
    }
    return "a label";
}

} // namespace

int main()
{
    const ResourceTable &resources = ProgramResources();
    for (const DialogTemplate *dialog : resources.dialogs) {
        // A window of its own class is the main window: its caption is how a
        // later copy finds it, and stays as it is.
        const bool mainWindow = dialog->className != nullptr;
        const std::string window = mainWindow ? std::string("the main window")
                                              : "the \"" + std::string(dialog->caption) +
                                                    "\" dialog (" + dialog->name + ")";
        if (!mainWindow)
            Entry(dialog->caption, "The caption of " + window + ".", "");
        for (const ControlTemplate &control : dialog->controls) {
            // An icon's text is the name of its resource, not shown.
            if (control.kind == ControlKind::Static && (control.style & 0xF) == SS_ICON)
                continue;
            std::string where = "In " + window + ": " + KindName(control);
            if (control.id > 0)
                where += " (control " + std::to_string(control.id) + ")";
            Entry(control.text, where + ".", window);
        }
    }
    for (const MenuTemplate *menu : resources.menus)
        for (const MenuPopupTemplate &popup : menu->popups) {
            Entry(popup.text, "A menu of the main window's menu bar.", "the menu bar");
            const std::string scope = "the menu " + Quoted(popup.text);
            for (const MenuItemTemplate &item : popup.items)
                Entry(item.text, "An item of the main window's menu " + Quoted(popup.text) + ".",
                      scope);
        }
    Write();
    return 0;
}
