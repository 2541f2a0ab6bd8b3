/*
 * Wraps windows, dialogs and controls in objects and runs the program's message loop around them.
 * A dialog's window procedure hands each message to Dispatch, which picks a registered handler, a
 * virtual response or the default procedure. Parents own their children, and an object whose
 * handlers are still running is not deleted at once but parked in a list until they return. The
 * application object makes the main window, loops until a quit message and reports failures in a
 * box. Controls get their window handles only when the dialog's WM_INITDIALOG arrives, so text and
 * list calls belong in SetupWindow or later.
 */
#include "framework/framework.h"

#include <algorithm>
#include <cstring>

namespace
{

// Set by the TApplication constructor and cleared by its destructor; null outside that span, so
// callers test it first.
TApplication *currentApplication = nullptr;
// Objects released while one of their handlers, or a child's, was still running. FreePending
// deletes them later.
std::vector<TWindowsObject *> pendingFree;

} // namespace

// ---------------------------------------------------------------------------
// TWindowsObject

TWindowsObject::TWindowsObject(TWindowsObject *parent) : Parent(parent)
{
    // The parent owns the child from here on and deletes it in its own destructor.
    if (Parent)
        Parent->AddChild(this);
}

TWindowsObject::~TWindowsObject()
{
    // Children first; they may still hold windows of their own.
    std::vector<TWindowsObject *> children;
    // The list is taken out first and each child's Parent cleared, so that a child's destructor
    // does not call RemoveChild on a list being walked.
    children.swap(ChildObjects);
    for (TWindowsObject *child : children) {
        child->Parent = nullptr;
        delete child;
    }
    if (!IsControl() && HWindow && IsWindow(HWindow)) {
        // The procedure is emptied before the window goes: otherwise WM_DESTROY would reach
        // Dispatch on an object whose derived part is already destroyed.
        SetWindowProc(HWindow, {});
        DestroyWindow(HWindow);
    }
    HWindow = 0;
    if (Parent)
        Parent->RemoveChild(this);
    // An object can be deleted by its parent while it waits in the list; left there, FreePending
    // would delete it a second time.
    pendingFree.erase(std::remove(pendingFree.begin(), pendingFree.end(), this), pendingFree.end());
    TApplication *app = Application();
    if (app && app->MainWindow == this)
        app->MainWindow = nullptr;
}

TApplication *TWindowsObject::Application() const
{
    return currentApplication;
}

void TWindowsObject::AddChild(TWindowsObject *child)
{
    ChildObjects.push_back(child);
}

void TWindowsObject::RemoveChild(TWindowsObject *child)
{
    ChildObjects.erase(std::remove(ChildObjects.begin(), ChildObjects.end(), child),
                       ChildObjects.end());
}

void TWindowsObject::BindChildren()
{
    // Only controls take their window from the dialog template; child dialogs make their own in
    // Create.
    for (TWindowsObject *child : ChildObjects)
        if (child->IsControl())
            static_cast<TControl *>(child)->Bind(HWindow);
}

void TWindowsObject::SetupWindow() {}

void TWindowsObject::DefWndProc(TMessage &msg)
{
    msg.Result = DefWindowProc(HWindow, msg.Message, msg.WParam, msg.LParam);
}

// Child windows are asked first, and one refusal stops the close. The main window then also asks
// the application, which has the last word.
BOOL TWindowsObject::CanClose()
{
    for (TWindowsObject *child : ChildObjects)
        if (!child->IsControl() && !child->CanClose())
            return FALSE;
    TApplication *app = Application();
    if (app && app->MainWindow == this)
        return app->CanClose();
    return TRUE;
}

void TWindowsObject::CloseWindow()
{
    if (CanClose())
        ShutDownWindow();
}

// Closes without asking CanClose. Cleanup runs while the window still exists, and the flag stops a
// second entry, for example from a handler run by DestroyWindow. Release may delete the object, so
// nothing may touch it after this call.
void TWindowsObject::ShutDownWindow()
{
    if (ShuttingDown)
        return;
    ShuttingDown = true;
    Cleanup();
    if (HWindow && IsWindow(HWindow))
        DestroyWindow(HWindow);
    Release(this);
}

void TWindowsObject::EnableKBHandler()
{
    KBHandler = true;
}

void TWindowsObject::Ok(TMessage &)
{
    CloseWindow();
}

void TWindowsObject::Cancel(TMessage &)
{
    CloseWindow();
}

// True while a message is being handled here or anywhere below. Children count because deleting
// this object would delete them too, under their running handlers.
bool TWindowsObject::Busy() const
{
    if (HandlerDepth > 0)
        return true;
    return std::any_of(ChildObjects.begin(), ChildObjects.end(),
                       [](const TWindowsObject *c) { return c->Busy(); });
}

// Gives up ownership: an idle object is deleted at once, a busy one is queued. PendingFree keeps a
// second call from queuing it twice.
void TWindowsObject::Release(TWindowsObject *object)
{
    if (!object)
        return;
    if (object->Busy()) {
        if (!object->PendingFree) {
            object->PendingFree = true;
            pendingFree.push_back(object);
        }
        return;
    }
    delete object;
}

void TWindowsObject::FreePending()
{
    for (std::size_t i = 0; i < pendingFree.size();) {
        TWindowsObject *object = pendingFree[i];
        // Another object's handler may have ended while this one's still runs; it stays in the
        // list for a later call.
        if (object->Busy()) {
            ++i;
            continue;
        }
        // The entry is removed before the delete, whose destructor searches and changes the same
        // list, also for the children it deletes.
        pendingFree.erase(pendingFree.begin() + static_cast<std::ptrdiff_t>(i));
        delete object;
        i = 0; // freeing may have changed the list
    }
}

// A command with a control's window goes to ChildHandlers, one without, such as a menu choice, to
// CommandHandlers. A registered handler replaces the standard response, so IDOK and IDCANCEL reach
// Ok and Cancel only when none is found.
void TWindowsObject::RouteCommand(TMessage &msg)
{
    const int id = LOWORD(msg.WParam);
    const HWND control = msg.LParamLo();
    if (control != 0) {
        auto it = ChildHandlers.find(id);
        if (it != ChildHandlers.end()) {
            // A copy is called, so the handler may change the map entry it came from while it
            // runs.
            THandler h = it->second;
            h(msg);
            return;
        }
    } else {
        auto it = CommandHandlers.find(id);
        if (it != CommandHandlers.end()) {
            THandler h = it->second;
            h(msg);
            return;
        }
    }
    if (id == IDOK)
        Ok(msg);
    else if (id == IDCANCEL)
        Cancel(msg);
    else
        DefWndProc(msg);
}

LRESULT TWindowsObject::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    TMessage msg;
    msg.Receiver = HWindow;
    msg.Message = message;
    msg.WParam = wParam;
    msg.LParam = lParam;
    // Counts nested messages: a handler that destroys its window gets WM_DESTROY at depth 2. While
    // the count is above 0, Release only queues this object.
    ++HandlerDepth;
    switch (message) {
    case WM_INITDIALOG:
        // Controls are bound before SetupWindow, because overrides of it write to them.
        BindChildren();
        SetupWindow();
        // From now on a request to end the program (a logout) closes the main
        // window the ordinary way, so its clean-up runs.  Before, there is
        // nothing of the user's to save and the program just ends.
        if (!WindowGone && Application() && Application()->MainWindow == this)
            SetTerminationWindow(HWindow);
        msg.Result = TRUE;
        break;
    case WM_COMMAND:
        RouteCommand(msg);
        break;
    case WM_CLOSE: {
        auto it = MessageHandlers.find(message);
        if (it != MessageHandlers.end()) {
            THandler h = it->second;
            h(msg);
        } else {
            // Closing from the system menu is the Cancel button's response.
            TMessage cancel = msg;
            cancel.Message = WM_COMMAND;
            cancel.WParam = IDCANCEL;
            // The message carries the Cancel button's window, so a ChildHandlers entry for
            // IDCANCEL is found as for a real click. Without such a button the handle is 0 and
            // CommandHandlers is searched instead.
            cancel.LParam = MAKELPARAM(GetDlgItem(HWindow, IDCANCEL), BN_CLICKED);
            RouteCommand(cancel);
        }
        break;
    }
    case WM_DESTROY: {
        // Set before any handler runs; Create and the TApplication destructor read it to tell a
        // destroyed window from one not yet made.
        WindowGone = true;
        auto it = MessageHandlers.find(message);
        if (it != MessageHandlers.end()) {
            THandler h = it->second;
            h(msg);
        }
        WindowDestroyed();
        TApplication *app = Application();
        if (app && app->KBHandlerWnd == HWindow)
            app->KBHandlerWnd = 0;
        // The end of the main window ends the program: the quit message makes GetMessage return 0
        // in MessageLoop.
        if (app && app->MainWindow == this) {
            SetTerminationWindow(0);
            PostQuitMessage(0);
        }
        break;
    }
    case WM_ACTIVATE:
        if (KBHandler && LOWORD(wParam) != WA_INACTIVE && Application())
            Application()->KBHandlerWnd = HWindow;
        // Activation is only noted above; a registered handler or the default procedure still gets
        // the message.
        [[fallthrough]];
    default: {
        auto it = MessageHandlers.find(message);
        if (it != MessageHandlers.end()) {
            THandler h = it->second;
            h(msg);
        } else {
            DefWndProc(msg);
        }
        break;
    }
    }
    --HandlerDepth;
    // Once the outermost handler is over, waiting objects can go. This object may be among them,
    // so after the call only the local msg is read.
    if (HandlerDepth == 0)
        FreePending();
    return msg.Result;
}

// ---------------------------------------------------------------------------
// TDialog

TDialog::TDialog(TWindowsObject *parent, const char *templateName)
    : TWindowsObject(parent), TemplateName(templateName ? templateName : "")
{
}

// Makes the window and returns false on failure, with the reason in Status. A Status set earlier
// blocks the attempt.
bool TDialog::Create()
{
    if (Status != 0)
        return false;
    if (const char *cls = GetClassName())
        RegisterClass(cls, GetClassIcon());
    const HWND parentWindow = Parent ? Parent->HWindow : 0;
    const HWND made = CreateDialog(TemplateName.c_str(), parentWindow,
                                   [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                       // Messages arrive before CreateDialog returns,
                                       // WM_INITDIALOG among them, and their handlers need
                                       // HWindow, so the first message sets it.
                                       if (!HWindow)
                                           HWindow = h;
                                       return Dispatch(m, w, l);
                                   });
    if (!made) {
        if (!WindowGone)
            HWindow = 0;
        // A code already set, for example during SetupWindow, is more exact and is kept.
        if (Status == 0)
            Status = EM_INVALIDWINDOW;
        return false;
    }
    HWindow = made;
    if (KBHandler && Application() && !Application()->KBHandlerWnd)
        Application()->KBHandlerWnd = HWindow;
    return true;
}

// Runs the dialog until EndDialog gives a result. The object itself survives; ExecDialog or the
// caller releases it.
int TDialog::Execute()
{
    if (Status != 0)
        return Status;
    Modal = true;
    if (!Create()) {
        Modal = false;
        return Status != 0 ? Status : EM_INVALIDWINDOW;
    }
    const int result = RunModalLoop(HWindow, Parent ? Parent->HWindow : 0);
    Modal = false;
    // The window may already have been destroyed during the loop, hence the test.
    if (HWindow && IsWindow(HWindow))
        DestroyWindow(HWindow);
    return result;
}

void TDialog::CloseWindow(int result)
{
    // A modal dialog only ends its loop here, since Execute still uses the object. A modeless one
    // is shut down and may be deleted.
    if (Modal) {
        if (CanClose())
            EndDialog(HWindow, result);
    } else {
        TWindowsObject::CloseWindow();
    }
}

void TDialog::DefWndProc(TMessage &msg)
{
    msg.Result = DefDlgProc(HWindow, msg.Message, msg.WParam, msg.LParam);
}

// A modal run ends; a modeless dialog goes through the close sequence.
void TDialog::Ok(TMessage &)
{
    CloseWindow(IDOK);
}

void TDialog::Cancel(TMessage &msg)
{
    // A modal Cancel ends without asking CanClose; a modeless one goes through the base class's
    // close, which does ask.
    if (Modal)
        EndDialog(HWindow, IDCANCEL);
    else
        TWindowsObject::Ok(msg);
}

// ---------------------------------------------------------------------------
// Controls

TControl::TControl(TWindowsObject *parent, int id) : TWindowsObject(parent), Id(id) {}

// An id missing from the dialog leaves HWindow 0 and skips Bound.
void TControl::Bind(HWND dialog)
{
    HWindow = GetDlgItem(dialog, Id);
    if (HWindow)
        Bound();
}

void TListBox::ClearList()
{
    SendMessage(HWindow, LB_RESETCONTENT, 0, 0);
}

int TListBox::AddString(const char *text)
{
    return static_cast<int>(SendMessage(HWindow, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int TListBox::InsertString(const char *text, int index)
{
    return static_cast<int>(SendMessage(HWindow, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text)));
}

int TListBox::AddStrings(const std::vector<std::string> &texts)
{
    return static_cast<int>(
        SendMessage(HWindow, LB_ADDSTRINGS, 0, reinterpret_cast<LPARAM>(&texts)));
}

int TListBox::DeleteString(int index)
{
    return static_cast<int>(SendMessage(HWindow, LB_DELETESTRING, static_cast<WPARAM>(index), 0));
}

int TListBox::GetCount() const
{
    return static_cast<int>(SendMessage(HWindow, LB_GETCOUNT, 0, 0));
}

int TListBox::SetSelIndex(int index)
{
    return static_cast<int>(SendMessage(HWindow, LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int TListBox::GetSelIndex() const
{
    if (!HWindow)
        return LB_ERR;
    return static_cast<int>(SendMessage(HWindow, LB_GETCURSEL, 0, 0));
}

int TListBox::GetStringLen(int index) const
{
    if (!HWindow)
        return LB_ERR;
    return static_cast<int>(SendMessage(HWindow, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
}

// Copies at most maxChars characters and a NUL, so the buffer needs maxChars + 1 bytes. Returns
// the number copied, or -1 on failure. A text of 10 with maxChars 4 is read whole into a
// temporary, cut, and returns 4.
int TListBox::GetString(char *buffer, int index, int maxChars) const
{
    if (!buffer || maxChars < 0)
        return -1;
    const int len = GetStringLen(index);
    if (len < 0) {
        return -1;
    }
    // The whole text fits the caller's buffer (maxChars and the NUL): read it
    // straight in, with no copy on the way.
    if (len <= maxChars) {
        buffer[0] = '\0';
        const LRESULT got = SendMessage(HWindow, LB_GETTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(buffer));
        return got == len ? len : -1;
    }
    std::string text(static_cast<std::size_t>(len) + 1, '\0');
    SendMessage(HWindow, LB_GETTEXT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(text.data()));
    const int n = std::min(len, maxChars);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

int TListBox::GetStrings(std::vector<std::string> &texts) const
{
    texts.clear();
    if (!HWindow)
        return LB_ERR;
    return static_cast<int>(SendMessage(HWindow, LB_GETTEXTS, 0, reinterpret_cast<LPARAM>(&texts)));
}

// Without a selection it returns -1 and leaves the buffer untouched.
int TListBox::GetSelString(char *buffer, int maxChars) const
{
    const int index = GetSelIndex();
    if (index < 0)
        return -1;
    return GetString(buffer, index, maxChars);
}

LPARAM TListBox::GetItemData(int index) const
{
    return SendMessage(HWindow, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

int TListBox::SetItemData(int index, LPARAM data)
{
    return static_cast<int>(SendMessage(HWindow, LB_SETITEMDATA, static_cast<WPARAM>(index), data));
}

void TStatic::SetText(const char *text)
{
    SetWindowText(HWindow, text);
}

int TStatic::GetText(char *buffer, int maxChars) const
{
    // maxChars leaves out the NUL, while GetWindowText counts it, hence the 1 added; callers pass
    // their buffer's size less 1.
    return GetWindowText(HWindow, buffer, maxChars + 1);
}

int TEdit::GetText(char *buffer, int maxChars) const
{
    return GetWindowText(HWindow, buffer, maxChars + 1);
}

void TEdit::Bound()
{
    // TextLen counts the NUL, the edit control's limit does not: 20 allows 19 typed characters. A
    // TextLen of 0 sets no limit.
    if (TextLen > 0)
        SendMessage(HWindow, EM_LIMITTEXT, static_cast<WPARAM>(TextLen - 1), 0);
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication(const char *name) : Name(name ? name : "")
{
    currentApplication = this;
}

TApplication::~TApplication()
{
    // Deleting the main window's object clears MainWindow, so comparing it with w below shows
    // whether w still exists without touching it.
    if (TWindowsObject *w = MainWindow) {
        // A window still open is closed the ordinary way, so its clean-up runs.
        if (!w->IsWindowGone())
            w->ShutDownWindow();
        // Freed by the close, or waiting for its handlers, which are over now.
        if (MainWindow == w)
            delete w;
        MainWindow = nullptr;
    }
    if (currentApplication == this)
        currentApplication = nullptr;
}

TApplication *TApplication::Current()
{
    return currentApplication;
}

void TApplication::StartInstance()
{
    CreateMainWindow();
    // A program may run without a main window (and then ends at once).
    if (!MainWindow)
        return;
    MainWindow = MakeWindow(MainWindow);
    if (MainWindow && MainWindow->HWindow)
        ShowWindow(MainWindow->HWindow, nCmdShow);
}

// Gives the active keyboard-handling dialog first look, for Tab, Enter and the like. TRUE means
// the message is used up and must not be dispatched again.
BOOL TApplication::PreFilterMessage(MSG *msg)
{
    if (KBHandlerWnd && IsWindow(KBHandlerWnd))
        return IsDialogMessage(KBHandlerWnd, msg);
    return FALSE;
}

int TApplication::Run()
{
    StartInstance();
    // A main window that could not be made has left MainWindow null, so the loop is skipped.
    if (MainWindow && Status == 0)
        MessageLoop();
    return Status;
}

void TApplication::MessageLoop()
{
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (!PreFilterMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // GetMessage returned 0 for the quit message, whose wParam is the exit code given to
    // PostQuitMessage.
    Status = static_cast<int>(msg.wParam);
}

// Takes over the window: on failure it is released and null returned, so the caller must use the
// result and not its old pointer.
TWindowsObject *TApplication::MakeWindow(TWindowsObject *window)
{
    if (!window) {
        Error(EM_OUTOFMEMORY);
        return nullptr;
    }
    if (window->Status == 0 && window->Create())
        return window;
    // The code is read before Release, which may delete the window.
    const int code = window->Status != 0 ? window->Status : EM_INVALIDWINDOW;
    if (window == MainWindow)
        MainWindow = nullptr;
    TWindowsObject::Release(window);
    Error(code);
    return nullptr;
}

// Runs and then releases the dialog, so the caller must not use it afterwards. A negative result
// is an error: it is reported and turned into IDCANCEL.
int TApplication::ExecDialog(TDialog *dialog)
{
    if (!dialog) {
        Error(EM_OUTOFMEMORY);
        return IDCANCEL;
    }
    int result = dialog->Execute();
    if (result < 0) {
        Error(result);
        result = IDCANCEL;
    }
    // Released only after the run; for a TFileDlg the destructor is what copies the chosen name
    // back to the caller.
    TWindowsObject::Release(dialog);
    return result;
}

namespace
{

// The framework's own string table, beside the program's.
constexpr UINT IdsErrorCode = 0xF000;
const ResourceTable &FrameworkStrings()
{
    static const ResourceTable table{
        {},
        {},
        {},
        {},
        // Translators: the box of a window that could not be made; %d is the
        // error's code.
        {{IdsErrorCode, N_("Error code = %d. Continue?")}},
    };
    return table;
}

} // namespace

void TApplication::Error(int errorCode)
{
    // The static's initialiser registers the string table once, at the first error, before
    // LoadString needs it.
    static const bool registered = (RegisterResources(&FrameworkStrings()), true);
    (void)registered;
    char format[64] = "";
    LoadString(0, IdsErrorCode, format, sizeof format);
    char text[128];
    wsprintf(text, sizeof text, format, errorCode);
    // Translators: the caption of that box.
    if (MessageBox(0, text, N_("Application Error"), MB_YESNO | MB_ICONSTOP) == IDNO)
        PostQuitMessage(0);
}
