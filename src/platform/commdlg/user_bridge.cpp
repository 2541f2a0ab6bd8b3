/*
 * Gives a dialog made by the toolkit a record in the window layer, so that code working with
 * handles can send it messages, read a control's text and end it. AdoptDialog comes first: its
 * handle is what the text control, the end check and the shown notice take. Those three look the
 * record up again on each call and do nothing when there is none.
 */
#include "platform/commdlg/user_bridge.h"

#include "platform/user/window_system.h"

#include <algorithm>
#include <cstring>

namespace commdlg_detail
{

HWND AdoptDialog(HWND owner, WNDPROC proc)
{
    auto rec = std::make_shared<layer::WindowRecord>();
    rec->kind = layer::WindowKind::Dialog;
    rec->className = "#32770";
    rec->parent = owner;
    rec->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    rec->proc = std::move(proc);
    // No widget is mapped to the handle, so the input router leaves the
    // dialog's keys to the toolkit.
    return layer::AddRecord(rec);
}

HWND AddTextControl(HWND dialog, int id, std::function<std::string()> text)
{
    layer::RecordPtr dlg = layer::Record(dialog);
    if (!dlg)
        return 0;
    auto rec = std::make_shared<layer::WindowRecord>();
    rec->kind = layer::WindowKind::Static;
    rec->className = "ComboBox";
    rec->parent = dialog;
    rec->id = id;
    // wParam counts the terminator: with 4 and the text "Files", n is 3 and the buffer gets "Fil"
    // and a NUL. The text is fetched anew for each message, so it may change between asking for
    // the length and the copy.
    rec->proc = [text = std::move(text)](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(text().size());
        if (msg != WM_GETTEXT)
            return 0;
        auto *buffer = reinterpret_cast<char *>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        const std::string t = text();
        const std::size_t n = std::min<std::size_t>(t.size(), wParam - 1);
        std::memcpy(buffer, t.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    };
    const HWND h = layer::AddRecord(rec);
    if (h)
        dlg->controls.push_back(h);
    return h;
}

bool DialogEnded(HWND dialog, int *result)
{
    layer::RecordPtr rec = layer::Record(dialog);
    // Until the end, *result keeps whatever the caller had in it.
    if (!rec || !rec->modalEnded)
        return false;
    if (result)
        *result = rec->modalResult;
    return true;
}

void NoteDialogShown(HWND dialog, const std::string &title)
{
    if (layer::RecordPtr rec = layer::Record(dialog))
        layer::NotifyModalShown(rec, title, title, rec->style);
}

QWidget *WindowWidget(HWND hwnd)
{
    return layer::WidgetOf(hwnd);
}

void ReactivateOwner(HWND owner)
{
    layer::ActivateOwner(owner);
}

} // namespace commdlg_detail
