// A blocking play's wait.  The toolkit runs on while the program waits for a
// sound (it paints, answers the window manager and the accessibility bus),
// but input to our windows is held back as it arrives and handed on, in
// order, at the program's next pump: the widgets act on nothing meanwhile,
// and every message that input makes comes after the wait.
#include "platform/user/internal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSocketNotifier>
#include <QThread>
#include <QWheelEvent>

#include <deque>
#include <memory>

namespace user
{

namespace
{

constexpr QEvent::Type kHandOnEvent = QEvent::Type(QEvent::User + 2);

// What the window system gives a top-level window as input.  A shortcut is
// tried before its key press reaches the window; held, the press tries it
// again when it is handed on.  Touch and tablet input not taken by a widget
// comes again as mouse input, which is held.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

bool IsBreakKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    return VirtualKeyOfEvent(static_cast<const QKeyEvent *>(event)) == VK_CANCEL;
}

// The press a double click stands for.  The toolkit marks it so (in the
// field it keeps for subclasses), and a window passes it over for the double
// click that follows it.
class MouseEventMadeAgain : public QMouseEvent
{
public:
    using QMouseEvent::QMouseEvent;
    void MarkAsDoubleClickPress() { m_doubleClick = true; }
};

// A held event, made again when it is handed on.  A pointer event shares its
// point with the pointing device's own record, which later events change:
// only its values are kept.
struct HeldInput {
    QPointer<QObject> window;
    QEvent::Type type = QEvent::None;
    bool breakKey = false;
    std::unique_ptr<QEvent> copy; // neither mouse nor wheel
    QPointF local, scene, global;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    QPointer<const QPointingDevice> device;
    quint64 time = 0;
    QPoint pixelDelta, angleDelta;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    bool inverted = false;
    Qt::MouseEventSource source = Qt::MouseEventNotSynthesized;
    bool doubleClickPress = false;
};

bool IsMouse(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

HeldInput Hold(QObject *window, const QEvent *event)
{
    HeldInput held;
    held.window = window;
    held.type = event->type();
    if (event->type() == QEvent::Wheel) {
        const auto *w = static_cast<const QWheelEvent *>(event);
        held.local = w->position();
        held.global = w->globalPosition();
        held.buttons = w->buttons();
        held.modifiers = w->modifiers();
        held.device = w->pointingDevice();
        held.time = w->timestamp();
        held.pixelDelta = w->pixelDelta();
        held.angleDelta = w->angleDelta();
        held.phase = w->phase();
        held.inverted = w->inverted();
        held.source = w->source();
    } else if (IsMouse(event->type())) {
        const auto *m = static_cast<const QMouseEvent *>(event);
        held.local = m->position();
        held.scene = m->scenePosition();
        held.global = m->globalPosition();
        held.button = m->button();
        held.buttons = m->buttons();
        held.modifiers = m->modifiers();
        held.device = m->pointingDevice();
        held.time = m->timestamp();
    } else {
        held.breakKey = IsBreakKey(event);
        held.copy.reset(event->clone());
    }
    return held;
}

std::unique_ptr<QEvent> MakeAgain(const HeldInput &held)
{
    const QPointingDevice *device =
        held.device ? held.device.data() : QPointingDevice::primaryPointingDevice();
    if (held.type == QEvent::Wheel) {
        auto made = std::make_unique<QWheelEvent>(held.local, held.global, held.pixelDelta,
                                                  held.angleDelta, held.buttons, held.modifiers,
                                                  held.phase, held.inverted, held.source, device);
        made->setTimestamp(held.time);
        return made;
    }
    if (IsMouse(held.type)) {
        auto made = std::make_unique<MouseEventMadeAgain>(held.type, held.local, held.scene,
                                                          held.global, held.button, held.buttons,
                                                          held.modifiers, device);
        if (held.doubleClickPress)
            made->MarkAsDoubleClickPress();
        made->setTimestamp(held.time);
        return made;
    }
    return std::unique_ptr<QEvent>(held.copy->clone());
}

class InputHold : public QObject
{
public:
    int waits = 0;

    void EndWait()
    {
        if (--waits == 0 && !held_.empty())
            QCoreApplication::postEvent(this, new QEvent(kHandOnEvent));
    }

    bool TakeBreakKey()
    {
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            if (it->breakKey) {
                held_.erase(it);
                return true;
            }
        }
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Input that comes after the wait still waits for what came in it.
        if ((waits == 0 && held_.empty()) || handingOn_ || !watched->isWindowType() ||
            !event->spontaneous() || !IsInput(event->type()))
            return false;
        if (!held_.empty() && held_.back().window == watched) {
            HeldInput &last = held_.back();
            // Where the mouse hovers last is all that counts, as the toolkit
            // itself has it: a long sound keeps no trail of moves.
            if (event->type() == QEvent::MouseMove && last.type == QEvent::MouseMove &&
                last.buttons == Qt::NoButton &&
                static_cast<const QMouseEvent *>(event)->buttons() == Qt::NoButton)
                held_.pop_back();
            else if (event->type() == QEvent::MouseButtonDblClick &&
                     last.type == QEvent::MouseButtonPress)
                last.doubleClickPress = true;
        }
        if (event->type() != QEvent::ShortcutOverride)
            held_.push_back(Hold(watched, event));
        event->accept();
        return true;
    }

    bool event(QEvent *e) override
    {
        if (e->type() != kHandOnEvent)
            return QObject::event(e);
        // A later wait may have begun before the pump; it hands on at its end.
        if (waits > 0)
            return true;
        handingOn_ = true;
        while (!held_.empty()) {
            HeldInput next = std::move(held_.front());
            held_.pop_front();
            if (next.window)
                QCoreApplication::sendEvent(next.window, MakeAgain(next).get());
        }
        handingOn_ = false;
        return true;
    }

private:
    bool handingOn_ = false;
    std::deque<HeldInput> held_;
};

InputHold *hold = nullptr;

// What is held is the toolkit thread's alone.
bool OnToolkitThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

} // namespace

bool TakeHeldBreakKey()
{
    return OnToolkitThread() && hold && hold->TakeBreakKey();
}

} // namespace user

using namespace user;

void BeginBlockingWait()
{
    if (!OnToolkitThread())
        return;
    if (!hold) {
        hold = new InputHold;
        qApp->installEventFilter(hold);
    }
    ++hold->waits;
}

void EndBlockingWait()
{
    if (OnToolkitThread() && hold && hold->waits > 0)
        hold->EndWait();
}

BOOL WaitForWindowEvents(int wakeFd)
{
    if (!OnToolkitThread() || wakeFd < 0)
        return FALSE;
    static QSocketNotifier *wake = nullptr;
    if (!wake || wake->socket() != wakeFd) {
        delete wake;
        wake = new QSocketNotifier(wakeFd, QSocketNotifier::Read, qApp);
    }
    // Only while waiting: nobody empties the descriptor otherwise.
    wake->setEnabled(true);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    wake->setEnabled(false);
    return TRUE;
}
