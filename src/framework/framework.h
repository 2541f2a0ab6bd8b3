// The window framework: the application object, window and dialog objects
// with their response tables, and control objects bound to template controls.
#pragma once

#include "platform/user/user.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class TApplication;

// Error codes of window objects
constexpr int EM_INVALIDWINDOW = -1;
constexpr int EM_OUTOFMEMORY = -2;
constexpr int EM_INVALIDCHILD = -3;
constexpr int EM_INVALIDCLIENT = -4;
constexpr int EM_INVALIDMAINWINDOW = -5;

// The message as a handler sees it: wParam, and lParam as two 16-bit halves.
struct TMessage {
    HWND Receiver = 0;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;

    WORD LParamLo() const { return LOWORD(static_cast<std::uintptr_t>(LParam)); }
    WORD LParamHi() const { return HIWORD(static_cast<std::uintptr_t>(LParam)); }
    void SetLParamLo(WORD lo) { LParam = MAKELPARAM(lo, LParamHi()); }
    void SetLParamHi(WORD hi) { LParam = MAKELPARAM(LParamLo(), hi); }
};

using THandler = std::function<void(TMessage &)>;

class TWindowsObject
{
public:
    explicit TWindowsObject(TWindowsObject *parent);
    virtual ~TWindowsObject();
    TWindowsObject(const TWindowsObject &) = delete;
    TWindowsObject &operator=(const TWindowsObject &) = delete;

    HWND HWindow = 0;
    TWindowsObject *Parent;
    int Status = 0; // 0, or the error code of a failed construction or creation

    // Makes the window; false (with Status set) when it could not be made.
    virtual bool Create() = 0;
    // Runs once the window is made, before it is first shown.
    virtual void SetupWindow();
    // Default processing of every message without a handler.
    virtual void DefWndProc(TMessage &msg);
    // The close sequence: close check, clean-up, window destroyed.
    virtual BOOL CanClose();
    virtual void CloseWindow();
    virtual void ShutDownWindow();
    // The object's own step when its window is shut down (before it goes).
    virtual void Cleanup() {}
    // Keyboard handling of a dialog (Tab, Enter, Esc) while it is active.
    void EnableKBHandler();

    TApplication *Application() const;
    bool IsWindowGone() const { return WindowGone; }

    // Responses: by message number, by child id (notifications of a
    // control) and by command id (menus and accelerators).
    template <class T> void OnMessage(UINT message, void (T::*fn)(TMessage &))
    {
        MessageHandlers[message] = Bind(fn);
    }
    template <class T> void OnChild(int id, void (T::*fn)(TMessage &))
    {
        ChildHandlers[id] = Bind(fn);
    }
    template <class T> void OnCommand(int id, void (T::*fn)(TMessage &))
    {
        CommandHandlers[id] = Bind(fn);
    }
    // A handler's result, if it has one, is not used.
    template <class T, class R> void OnChild(int id, R (T::*fn)())
    {
        ChildHandlers[id] = [this, fn](TMessage &) { (static_cast<T *>(this)->*fn)(); };
    }
    template <class T> void OnCommand(int id, void (T::*fn)())
    {
        CommandHandlers[id] = [this, fn](TMessage &) { (static_cast<T *>(this)->*fn)(); };
    }

    // Routes one message of this object's window.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    // Children are owned: freed with this object.
    void AddChild(TWindowsObject *child);
    void RemoveChild(TWindowsObject *child);
    const std::vector<TWindowsObject *> &Children() const { return ChildObjects; }
    // Binds the child control objects to the window's controls.
    void BindChildren();

    // Frees the object now, or as soon as no handler of it (or of its
    // children) is running.
    static void Release(TWindowsObject *object);

protected:
    virtual void Ok(TMessage &msg);
    virtual void Cancel(TMessage &msg);
    virtual bool IsControl() const { return false; }
    // Called when the window is gone (WM_DESTROY).
    virtual void WindowDestroyed() {}

    bool WindowGone = false;
    bool KBHandler = false;

private:
    template <class T> THandler Bind(void (T::*fn)(TMessage &))
    {
        return [this, fn](TMessage &m) { (static_cast<T *>(this)->*fn)(m); };
    }
    void RouteCommand(TMessage &msg);
    bool Busy() const;
    static void FreePending();

    std::map<UINT, THandler> MessageHandlers;
    std::map<int, THandler> ChildHandlers;
    std::map<int, THandler> CommandHandlers;
    std::vector<TWindowsObject *> ChildObjects;
    int HandlerDepth = 0;
    bool PendingFree = false;
    bool ShuttingDown = false;
};

// A window made from a dialog template; used modeless (Create) or modally
// (Execute, through TApplication::ExecDialog).
class TDialog : public TWindowsObject
{
public:
    TDialog(TWindowsObject *parent, const char *templateName);

    bool Create() override;
    // Runs the dialog modally: the id of the button that ended it, or a
    // negative error code.
    virtual int Execute();
    void CloseWindow(int result);
    using TWindowsObject::CloseWindow;
    void DefWndProc(TMessage &msg) override;

    // A registered class for the window (its template names it).
    virtual const char *GetClassName() const { return nullptr; }
    virtual const char *GetClassIcon() const { return nullptr; }

protected:
    void Ok(TMessage &msg) override;
    void Cancel(TMessage &msg) override;
    std::string TemplateName;
    bool Modal = false;
};

// Control objects: bound by id when the parent's window is made.
class TControl : public TWindowsObject
{
public:
    TControl(TWindowsObject *parent, int id);
    bool Create() override { return HWindow != 0; }
    void Bind(HWND dialog);
    bool IsControl() const override { return true; }
    void Enable(bool enable) { EnableWindow(HWindow, enable); }

protected:
    virtual void Bound() {}
    int Id;
};

class TListBox : public TControl
{
public:
    TListBox(TWindowsObject *parent, int id) : TControl(parent, id) {}
    void ClearList();
    int AddString(const char *text);
    int InsertString(const char *text, int index);
    // Adds many entries at once; returns the new count.
    int AddStrings(const std::vector<std::string> &texts);
    int DeleteString(int index);
    int GetCount() const;
    int SetSelIndex(int index);
    int GetSelIndex() const;
    // Copies the selected entry into buffer, at most maxChars characters;
    // returns its length, or -1 with nothing selected.
    int GetSelString(char *buffer, int maxChars) const;
    int GetString(char *buffer, int index, int maxChars) const;
    int GetStringLen(int index) const;
    // Every entry's text, in order, in one message; returns the count.
    int GetStrings(std::vector<std::string> &texts) const;
    LPARAM GetItemData(int index) const;
    int SetItemData(int index, LPARAM data);
};

class TStatic : public TControl
{
public:
    TStatic(TWindowsObject *parent, int id, int textLen) : TControl(parent, id), TextLen(textLen) {}
    void SetText(const char *text);
    int GetText(char *buffer, int maxChars) const;
    int TextLen;
};

class TButton : public TControl
{
public:
    TButton(TWindowsObject *parent, int id) : TControl(parent, id) {}
    void SetText(const char *text) { SetWindowText(HWindow, text); }
};

class TEdit : public TControl
{
public:
    TEdit(TWindowsObject *parent, int id, int textLen) : TControl(parent, id), TextLen(textLen) {}
    void SetText(const char *text) { SetWindowText(HWindow, text); }
    int GetText(char *buffer, int maxChars) const;
    int TextLen;

protected:
    void Bound() override;
};

class TApplication
{
public:
    explicit TApplication(const char *name);
    virtual ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    std::string Name;
    TWindowsObject *MainWindow = nullptr;
    HACCEL HAccTable = 0;
    HWND KBHandlerWnd = 0;
    int nCmdShow = SW_SHOWNORMAL;
    int Status = 0;

    // Per-instance start: CreateMainWindow, make its window, show it.
    virtual void StartInstance();
    virtual void CreateMainWindow() {}
    // Offered every message before it is translated and dispatched; true
    // when it was consumed.
    virtual BOOL PreFilterMessage(MSG *msg);
    virtual BOOL CanClose() { return TRUE; }

    // Starts the instance and runs the message loop until the main window
    // has gone.  Returns the exit code.
    int Run();
    void MessageLoop();

    // Makes the window of a further window object: the object, or nothing
    // after reporting the failure (the object is then freed).
    TWindowsObject *MakeWindow(TWindowsObject *window);
    // Runs a dialog modally, reports a failure, frees the dialog; returns
    // the id of the ending button (IDCANCEL after a reported failure).
    int ExecDialog(TDialog *dialog);
    // "Error code = %d. Continue?"; No ends the program.
    void Error(int errorCode);

    static TApplication *Current();
};
