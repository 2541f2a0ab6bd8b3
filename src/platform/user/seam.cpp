// The seam for sibling pieces: adopted toolkit windows and drops (modal.cpp
// runs them modally).
#include "platform/user/seam.h"

#include "platform/kernel/handle_table.h"
#include "platform/kernel/text.h"
#include "platform/user/internal.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace user
{

namespace
{

// Turns the window manager's close into a message, as for template windows.
class CloseToMessage : public QObject
{
public:
    // The widget is the filter's parent, so Qt deletes the filter together with the widget and no
    // other owner is needed.
    CloseToMessage(QWidget *widget, HWND hwnd) : QObject(widget), hwnd_(hwnd) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        // Ignoring the event keeps the widget open, and returning true keeps the event from the
        // widget's own closeEvent. The window then goes only when its procedure handles the posted
        // WM_CLOSE.
        event->ignore();
        // The widget can still get a close when its handle names no record; the event is swallowed
        // then too, but nothing is posted.
        if (Record(hwnd_))
            PostMessage(hwnd_, WM_CLOSE, 0, 0);
        return true;
    }

private:
    HWND hwnd_;
};

// The blocks of the drops not yet freed: MakeDrop adds one, DropBlock reads it in place and
// FreeDrop removes it.
kernel::HandleTable<std::string> drops;

} // namespace

HWND AdoptWidget(QWidget *widget, HWND owner, LPCSTR className, WNDPROC proc)
{
    if (!widget)
        return 0;
    auto rec = std::make_shared<WindowRecord>();
    rec->kind = WindowKind::Adopted;
    rec->parent = owner;
    rec->className = className ? className : "#32770";
    SetProc(*rec, std::move(proc));
    rec->widget = widget;
    rec->client = widget;
    // The handle must exist before the filter is made, since the filter keeps it to post to. When
    // AddRecord gives 0, no filter is installed.
    const HWND hwnd = AddRecord(rec);
    if (!hwnd)
        return 0;
    widget->installEventFilter(new CloseToMessage(widget, hwnd));
    return hwnd;
}

// The default handling for an adopted window, and the end of the path CloseToMessage starts: a
// WM_CLOSE that gets here destroys the window. The record is not touched after DestroyWindow.
LRESULT AdoptedWindowProc(WindowRecord &window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CLOSE) {
        DestroyWindow(window.hwnd);
        return 0;
    }
    return TextMessage(window, msg, wParam, lParam);
}

HWND AdoptToolkitDialog(HWND owner, LPCSTR className, WNDPROC proc)
{
    auto rec = std::make_shared<WindowRecord>();
    rec->kind = WindowKind::Dialog;
    rec->className = className ? className : "#32770";
    rec->parent = owner;
    rec->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    SetProc(*rec, std::move(proc));
    // No widget is bound to the handle, so the input router leaves the
    // window's keys to the toolkit.
    return AddRecord(rec);
}

// The child has no widget; its procedure is the whole control. It owns both functions and calls
// them anew for each message, so answers follow the toolkit's present state. text must hold a
// function, as it is called unchecked; chosen may be empty.
HWND AddTextChild(HWND window, int id, std::function<std::string()> text,
                  std::function<int()> chosen)
{
    RecordPtr parent = Record(window);
    if (!parent)
        return 0;
    auto rec = std::make_shared<WindowRecord>();
    rec->kind = WindowKind::Static;
    rec->className = "ComboBox";
    rec->parent = window;
    rec->id = id;
    SetProc(*rec,
            [text = std::move(text), chosen = std::move(chosen)](HWND, UINT msg, WPARAM wParam,
                                                                 LPARAM lParam) -> LRESULT {
                if (msg == CB_GETCURSEL)
                    return chosen ? static_cast<LRESULT>(chosen()) : CB_ERR;
                if (msg == WM_GETTEXTLENGTH)
                    return static_cast<LRESULT>(text().size());
                if (msg != WM_GETTEXT)
                    return 0;
                auto *buffer = reinterpret_cast<char *>(lParam);
                // wParam is the buffer's size with room for the NUL. A size of 0 must stop here,
                // because wParam - 1 would wrap round to a huge count.
                if (!buffer || wParam == 0)
                    return 0;
                const std::string t = text();
                // Bytes are counted, not characters. For "readme.txt" and wParam 5, n is min(10,
                // 4) = 4: the buffer gets "read" and a NUL, and the answer is 4.
                const std::size_t n = std::min<std::size_t>(t.size(), wParam - 1);
                std::memcpy(buffer, t.data(), n);
                buffer[n] = '\0';
                return static_cast<LRESULT>(n);
            });
    const HWND child = AddRecord(rec);
    // Only a child that got a handle is listed, so a failed one leaves the parent's controls as
    // they were.
    if (child)
        parent->controls.push_back(child);
    return child;
}

// A bad handle and a run still going on both answer false, and *result is then left untouched.
bool ModalEnded(HWND window, int *result)
{
    RecordPtr rec = Record(window);
    if (!rec || !rec->modalEnded)
        return false;
    if (result)
        *result = rec->modalResult;
    return true;
}

QWidget *WidgetOfWindow(HWND window)
{
    return WidgetOf(window);
}

HDROP MakeDrop(const std::vector<std::string> &names)
{
    // The names "a" and "bc" make the six bytes a, NUL, b, c, NUL, NUL.
    std::string block;
    for (const std::string &name : names)
        block.append(name).push_back('\0');
    block.push_back('\0');
    return drops.Add(std::move(block));
}

namespace
{

// "%41" is "A"; a stray "%" stands as it is.  The bytes are kept as they
// come: a name need not be UTF-8.
std::string PercentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" at the end is copied as it stands. The
        // length is tested first, which keeps the reads in bounds.
        if (text[i] == '%' && i + 2 < text.size() && kernel::HexDigitValue(text[i + 1]) >= 0 &&
            kernel::HexDigitValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(kernel::HexDigitValue(text[i + 1]) * 16 +
                                            kernel::HexDigitValue(text[i + 2])));
            // With the loop's own step this passes all three characters, so decoded output is
            // never decoded again: "%2541" gives "%41", not "A".
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

std::vector<std::string> LocalNamesOfUriList(std::string_view uriList)
{
    std::vector<std::string> names;
    while (!uriList.empty()) {
        const std::size_t end = uriList.find('\n');
        std::string_view line = uriList.substr(0, end);
        // The rest is cut off before any continue below, so each turn consumes a line. A last line
        // without a newline leaves nothing, which ends the loop.
        uriList = end == std::string_view::npos ? std::string_view() : uriList.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Comments, and anything not on this machine, are no file of ours.
        if (line.empty() || line[0] == '#' || !kernel::StartsWithNoCase(line, "file:"))
            continue;
        std::string_view rest = line.substr(5);
        if (rest.substr(0, 2) == "//") {
            rest.remove_prefix(2);
            const std::size_t slash = rest.find('/');
            if (slash == std::string_view::npos)
                continue;
            const std::string_view host = rest.substr(0, slash);
            if (!host.empty() && !kernel::EqualsNoCase(host, "localhost"))
                continue;
            // The slash stays, as it is the start of the absolute path.
            rest.remove_prefix(slash);
        }
        // A relative form such as "file:a.txt" is skipped.
        if (rest.empty() || rest[0] != '/')
            continue;
        std::string name = PercentDecoded(rest);
        // A name holds no NUL; one decoded from "%00" would end it early.
        if (name.find('\0') == std::string::npos)
            names.push_back(std::move(name));
    }
    return names;
}

// The view borrows the table's own string, so it must not be used after FreeDrop.
std::string_view DropBlock(HDROP drop)
{
    const std::string *block = drops.Find(drop);
    return block ? std::string_view(*block) : std::string_view();
}

void FreeDrop(HDROP drop)
{
    drops.Remove(drop);
}

} // namespace user
