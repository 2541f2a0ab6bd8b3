// A blocking play with a window of ours: the toolkit runs through the wait
// (it paints, answers what the accessibility bus asks), while input given to
// the window waits, untouched, for the program's next pump; Ctrl+Break still
// ends the play.
#include "mm_test_support.h"

#include "platform/user/seam.h"
#include "platform/user/user.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The two blocking plays: a Wave sound with SND_SYNC and a song with wait.
struct BlockingPlay {
    const char *what;
    // Plays the file and returns once the play is over.
    void (*play)(const std::string &path);
    const char *startEvent;
    const char *stopEvent;
    bool wave;
};

const BlockingPlay kPlays[] = {
    {"a Wave sound",
     [](const std::string &path) { EXPECT_TRUE(sndPlaySound(path.c_str(), SND_SYNC)); },
     "wave-start", "wave-stop", true},
    {"a song with wait",
     [](const std::string &path) {
         ASSERT_EQ(mciSendString(("open sequencer!" + path + " alias song").c_str(), nullptr, 0, 0),
                   0u);
         EXPECT_EQ(mciSendString("play song wait", nullptr, 0, 0), 0u);
         mciSendString("close song", nullptr, 0, 0);
     },
     "midi-play", "midi-stop", false},
};

constexpr int kList = 12;
const DialogTemplate WaitTarget{
    "WAITTARGET",
    "Wait target",
    nullptr,
    nullptr,
    0,
    0,
    150,
    80,
    WS_POPUP | WS_CAPTION,
    {{10, ControlKind::Button, "One", 4, 4, 40, 14, WS_VISIBLE | WS_TABSTOP},
     {11, ControlKind::Button, "Two", 50, 4, 40, 14, WS_VISIBLE | WS_TABSTOP},
     {kList, ControlKind::ListBox, "", 4, 22, 100, 50,
      WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY}}};

class BlockingWaitTest : public mmtest::MmTest
{
protected:
    void SetUp() override
    {
        MmTest::SetUp();
        testsupport::StartWindows();
        window = CreateDialogIndirect(&WaitTarget, 0, [this](HWND h, UINT m, WPARAM w, LPARAM l) {
            if (inWait)
                handledInWait = true;
            return DefDlgProc(h, m, w, l);
        });
        ASSERT_NE(window, 0);
        // More than it shows, so that it scrolls.
        for (int i = 0; i < 20; ++i)
            SendDlgItemMessage(window, kList, LB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(("entry " + std::to_string(i)).c_str()));
        ShowWindow(window, SW_SHOWNORMAL);
        frame = user::WidgetOfWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        TakeMessages();
    }
    void TearDown() override
    {
        DestroyWindow(window);
        MmTest::TearDown();
    }

    // A file of `ms` milliseconds for the play.
    std::string FileFor(const BlockingPlay &play, int ms)
    {
        if (play.wave)
            return Wave("long.wav", 8000, ms);
        const std::string song = dir.file("long.mid");
        // Quarter notes at 120 beats a minute, 96 ticks each: two a second.
        const auto ticks = static_cast<std::uint32_t>(96 * ms / 500);
        EXPECT_TRUE(samples::WriteBytes(
            song, samples::MakeMidi(96, {{0, 500000}}, {{0, ticks, 60, 100}}, 0, ticks)));
        return song;
    }

    // Plays, running `during` from the toolkit's loop once the play waits.
    void PlayWith(const BlockingPlay &play, const std::string &path,
                  const std::function<void()> &during)
    {
        SetPlayObserver([&](const char *event, const char *) {
            {
                std::lock_guard lock(logMutex);
                log.push_back(event);
            }
            if (std::string(event) == play.startEvent) {
                inWait = true;
                QTimer::singleShot(0, during);
            }
        });
        play.play(path);
        inWait = false;
        SetPlayObserver({});
    }

public:
    // How often the play observer has seen `event` so far.
    long Seen(const char *event)
    {
        std::lock_guard lock(logMutex);
        return std::count(log.begin(), log.end(), std::string(event));
    }

    QWidget *Control(int id) { return user::WidgetOfWindow(GetDlgItem(window, id)); }
    // A question as the accessibility bus hands it over, from any thread: an
    // event for the toolkit's loop, which reads the name a screen reader hears
    // of control id and gives it to heard.
    void AskName(int id, std::function<void(const std::string &)> heard)
    {
        QMetaObject::invokeMethod(
            qApp, [this, id, heard] { heard(AccessibleNameForTest(GetDlgItem(window, id))); },
            Qt::QueuedConnection);
    }
    QPoint CenterOf(int id)
    {
        QWidget *c = Control(id);
        return c->mapTo(frame, c->rect().center());
    }

    // What a pump takes from the queue now, as the program sees it: the
    // commands, key presses and closes.  Each but the close is dispatched.
    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> taken;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
            if (msg.message == WM_CLOSE) {
                taken.push_back("close");
                continue;
            }
            if (msg.message == WM_COMMAND)
                taken.push_back("command " + std::to_string(LOWORD(msg.wParam)) + "/" +
                                std::to_string(HIWORD(msg.lParam)));
            else if (msg.message == WM_KEYDOWN)
                taken.push_back("key " + std::to_string(msg.wParam));
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return taken;
    }

    HWND window = 0;
    QWidget *frame = nullptr;
    bool inWait = false;
    bool handledInWait = false;
    std::mutex logMutex;
    std::vector<std::string> log;
};

// The event as the window system gives it.
void SendAsTheWindowSystem(QWindow *window, QEvent &&event)
{
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(window, &event);
}

// Counts the input that reaches a widget while `on` says so.
class WidgetInputCount : public QObject
{
public:
    explicit WidgetInputCount(const bool &on) : on_(on) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (on_ && watched->isWidgetType() &&
            (event->isInputEvent() || event->type() == QEvent::Close))
            ++count;
        return false;
    }

private:
    const bool &on_;
};

TEST_F(BlockingWaitTest, InputInTheWaitReachesTheProgramAfterItAsItWouldHaveBefore)
{
    const struct {
        const char *what;
        void (*give)(BlockingWaitTest &t, QWindow *w);
    } inputs[] = {
        {"a click, a key and a click",
         [](BlockingWaitTest &t, QWindow *w) {
             QTest::mouseClick(w, Qt::LeftButton, {}, t.CenterOf(11));
             QTest::keyClick(w, Qt::Key_X);
             QTest::mouseClick(w, Qt::LeftButton, {}, t.CenterOf(10));
         }},
        {"a double click on a button",
         [](BlockingWaitTest &t, QWindow *w) {
             QTest::mouseDClick(w, Qt::LeftButton, {}, t.CenterOf(11));
         }},
        {"a double click on a list entry",
         [](BlockingWaitTest &t, QWindow *w) {
             QWidget *list = t.Control(kList);
             const QPoint entry = list->mapTo(t.frame, QPoint(list->width() / 2, 4));
             QTest::mouseDClick(w, Qt::LeftButton, {}, entry);
         }},
        {"a drag down the list",
         [](BlockingWaitTest &t, QWindow *w) {
             QWidget *list = t.Control(kList);
             const auto row = [&](int y) { return list->mapTo(t.frame, QPoint(8, y)); };
             QTest::mousePress(w, Qt::LeftButton, {}, row(4));
             for (int y = 8; y <= 40; y += 4)
                 QTest::mouseMove(w, row(y));
             QTest::mouseRelease(w, Qt::LeftButton, {}, row(40));
         }},
        {"a turn of the wheel over the list",
         [](BlockingWaitTest &t, QWindow *w) {
             const QPoint over = t.CenterOf(kList);
             SendAsTheWindowSystem(w, QWheelEvent(over, t.frame->mapToGlobal(over), QPoint(),
                                                  QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                                  Qt::NoScrollPhase, false));
         }},
        {"a close",
         [](BlockingWaitTest &, QWindow *w) { SendAsTheWindowSystem(w, QCloseEvent()); }},
    };
    const auto listState = [this] {
        return std::to_string(SendDlgItemMessage(window, kList, LB_GETCURSEL, 0, 0)) + " at " +
               std::to_string(SendDlgItemMessage(window, kList, LB_GETTOPINDEX, 0, 0));
    };
    WidgetInputCount inputInWait(inWait);
    // How often the buttons are pressed by what is handed on.
    int presses = 0;
    QObject watch;
    for (int id : {10, 11})
        QObject::connect(static_cast<QAbstractButton *>(Control(id)), &QAbstractButton::pressed,
                         &watch, [&] { ++presses; });
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.what);
        const auto reset = [&] {
            SendDlgItemMessage(window, kList, LB_SETCURSEL, WPARAM(-1), 0);
            SendDlgItemMessage(window, kList, LB_SETTOPINDEX, 0, 0);
            SetFocus(GetDlgItem(window, 10));
            TakeMessages();
            presses = 0;
        };
        reset();
        input.give(*this, frame->windowHandle());
        const std::vector<std::string> given = TakeMessages();
        const int pressesGiven = presses;
        const std::string listGiven = listState();
        EXPECT_TRUE(!given.empty() || listGiven != "-1 at 0");
        for (const BlockingPlay &play : kPlays) {
            SCOPED_TRACE(play.what);
            reset();
            handledInWait = false;
            inputInWait.count = 0;
            const long stopsBefore = Seen(play.stopEvent);
            PlayWith(play, FileFor(play, 2000), [&] { input.give(*this, frame->windowHandle()); });
            // The play ended by itself, and nothing reached the widgets or
            // the program inside it.
            EXPECT_EQ(Seen(play.stopEvent), stopsBefore);
            EXPECT_EQ(inputInWait.count, 0);
            EXPECT_EQ(listState(), "-1 at 0");
            EXPECT_FALSE(handledInWait);
            EXPECT_EQ(TakeMessages(), given);
            EXPECT_EQ(presses, pressesGiven);
            EXPECT_EQ(listState(), listGiven);
        }
    }
}

TEST_F(BlockingWaitTest, TheWindowPaintsAndAnswersInTheWait)
{
    struct PaintCounter : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    };
    for (const BlockingPlay &play : kPlays) {
        SCOPED_TRACE(play.what);
        int paintsInWait = 0;
        std::string answer;
        bool answeredInWait = false;
        PaintCounter counter;
        counter.onPaint = [&] { paintsInWait += inWait ? 1 : 0; };
        Control(11)->installEventFilter(&counter);
        PlayWith(play, FileFor(play, 2000), [&] {
            Control(11)->update();
            AskName(11, [&](const std::string &name) {
                answer = name;
                answeredInWait = inWait;
            });
        });
        Control(11)->removeEventFilter(&counter);
        EXPECT_GT(paintsInWait, 0);
        EXPECT_EQ(answer, "Two");
        EXPECT_TRUE(answeredInWait);
    }
}

// Ctrl+Break as an X keyboard gives it: a key of its own, Break, which the
// toolkit knows only by the window system's code.
void TypeXBreak(QWindow *window)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        SendAsTheWindowSystem(window, QKeyEvent(type, 0, Qt::ControlModifier, 0x6e, 0xff6b, 0x4));
}

TEST_F(BlockingWaitTest, CtrlBreakEndsThePlayAndIsTaken)
{
    const struct {
        const char *what;
        void (*before)(QWindow *);
        void (*during)(QWindow *);
        // What reaches the program after the play.
        std::vector<std::string> messages;
    } cases[] = {
        // Ctrl goes down first and reaches the program; the break does not.
        {"Ctrl+Pause in the wait",
         [](QWindow *) {},
         [](QWindow *w) { QTest::keyClick(w, Qt::Key_Pause, Qt::ControlModifier); },
         {"key 17"}},
        {"Break in the wait", [](QWindow *) {}, &TypeXBreak, {}},
        {"Break before the play, not yet taken", &TypeXBreak, [](QWindow *) {}, {}},
    };
    for (const auto &c : cases) {
        for (const BlockingPlay &play : kPlays) {
            SCOPED_TRACE(std::string(c.what) + ", " + play.what);
            const long stopsBefore = Seen(play.stopEvent);
            const std::string path = FileFor(play, 5000);
            QWindow *shown = frame->windowHandle();
            c.before(shown);
            const auto start = TestClockNow();
            PlayWith(play, path, [&] { c.during(shown); });
            EXPECT_LT(TestClockNow() - start, 5000u);
            EXPECT_EQ(Seen(play.stopEvent), stopsBefore + 1);
            EXPECT_EQ(TakeMessages(), c.messages);
        }
    }
}

// On the real clock the wait sleeps in the toolkit's loop: a question handed
// to the loop from another thread, as the accessibility bus hands it, is
// answered while the sound plays, and a stop wakes the wait.
TEST_F(BlockingWaitTest, OnTheRealClockAQuestionFromAnotherThreadIsAnsweredInTheWait)
{
    UseTestClock(false);
    for (const BlockingPlay &play : kPlays) {
        SCOPED_TRACE(play.what);
        const long stopsBefore = Seen(play.stopEvent);
        const std::string path = FileFor(play, 60000);
        std::string answer;
        bool answeredWhilePlaying = false;
        std::thread bus;
        PlayWith(play, path, [&] {
            bus = std::thread([&] {
                AskName(10, [&](const std::string &name) {
                    answer = name;
                    answeredWhilePlaying = inWait && Seen(play.stopEvent) == stopsBefore;
                    // As the desktop's media controls stop it.
                    if (play.wave)
                        sndPlaySound(nullptr, SND_SYNC);
                    else
                        mciSendString("stop song", nullptr, 0, 0);
                });
            });
        });
        bus.join();
        EXPECT_EQ(answer, "One");
        EXPECT_TRUE(answeredWhilePlaying);
        EXPECT_EQ(Seen(play.stopEvent), stopsBefore + 1);
    }
    UseTestClock(true);
}

} // namespace
