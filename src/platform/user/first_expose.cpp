// Work that waits for the first window on the screen: what the window's
// mapping need not wait for runs from the event loop once a top-level window
// has first been exposed, and at once after that.
#include "platform/user/internal.h"
#include "platform/user/testing.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <utility>
#include <vector>

namespace user
{

namespace
{

bool firstExposeSeen = false;
std::vector<std::function<void()>> waiting;

void RunWaiting()
{
    firstExposeSeen = true;
    // Work may queue more work; that runs at once now.
    std::vector<std::function<void()>> work;
    work.swap(waiting);
    for (auto &w : work)
        w();
}

// Watches every window until one is exposed.  A window shown minimized is
// not waited for: it may stay so for long, and the desktop shows its icon.
class FirstExposeWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto type = event->type();
        if ((type == QEvent::Expose || type == QEvent::Show) && watched->isWindowType()) {
            auto *window = static_cast<QWindow *>(watched);
            const bool due = type == QEvent::Expose
                                 ? window->isExposed()
                                 : bool(window->windowStates() & Qt::WindowMinimized);
            if (due && !firing_) {
                firing_ = true;
                // After the expose has been handled, from the event loop.
                QTimer::singleShot(0, this, [this] {
                    qApp->removeEventFilter(this);
                    deleteLater();
                    RunWaiting();
                });
            }
        }
        return false;
    }

private:
    bool firing_ = false;
};

FirstExposeWatch *watch = nullptr;

} // namespace

void AfterFirstExpose(std::function<void()> work)
{
    if (firstExposeSeen || !qobject_cast<QGuiApplication *>(qApp)) {
        work();
        return;
    }
    waiting.push_back(std::move(work));
    if (!watch) {
        watch = new FirstExposeWatch;
        QObject::connect(watch, &QObject::destroyed, [] { watch = nullptr; });
        qApp->installEventFilter(watch);
    }
}

} // namespace user

void ForgetFirstExposeForTest()
{
    delete user::watch;
    user::firstExposeSeen = false;
    user::waiting.clear();
}
