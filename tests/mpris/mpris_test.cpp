// The media controls' adaptor on a session bus of the test's own: what the
// bus may set and call, and what the desktop is told.  A client connection of
// the same process calls it; replies and signals are awaited in the event
// loop, where the adaptor answers.
#include "test_support.h"

#include "platform/mpris/mpris.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTimer>
#include <QVariantMap>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.sonabartest");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A dbus-daemon for this process, started before the first test and ended
// after the last (and with the process, should it die first).
class PrivateBus : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The child passes the daemon's address back through this pipe. A plain pipe() stays open
        // across exec, so the daemon inherits the write end and is told its number.
        int address[2];
        ASSERT_EQ(pipe(address), 0);
        daemon_ = fork();
        ASSERT_GE(daemon_, 0);
        if (daemon_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(address[0]);
            // Its notes (it cannot raise its file limit, ...) are no test's.
            if (const int null = open("/dev/null", O_WRONLY); null >= 0)
                dup2(null, STDERR_FILENO);
            const std::string fd = "--print-address=" + std::to_string(address[1]);
            const std::string listen =
                std::string("--address=unix:tmpdir=") + std::getenv("XDG_RUNTIME_DIR");
            // --nofork keeps the daemon at the process id that fork gave, so TearDown's kill and
            // waitpid meet the right process.
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                   listen.c_str(), fd.c_str(), static_cast<char *>(nullptr));
            // Reached when exec fails. _exit skips the exit handlers and stdio buffers copied from
            // the parent; the pipe closes with the process, so the parent gets an empty address
            // and its assertion fails.
            _exit(127);
        }
        // Without this close the parent would itself hold a write end, and the read loop would
        // wait forever instead of seeing the end of the pipe when the child dies.
        close(address[1]);
        // The address is printed once the daemon listens.
        std::string line;
        char c;
        while (read(address[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(address[0]);
        ASSERT_FALSE(line.empty()) << "dbus-daemon gave no address";
        // Replaces a bus address inherited from the desktop. SetUp of each test reads this
        // variable for the client connection.
        setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
    }

    void TearDown() override
    {
        // kill with -1 would signal every process this user may signal, so a fork that failed or
        // was not reached has to leave here.
        if (daemon_ <= 0)
            return;
        kill(daemon_, SIGTERM);
        waitpid(daemon_, nullptr, 0);
    }

private:
    pid_t daemon_ = -1;
};

const auto *const theBus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

// Runs the event loop until done() holds; false when ten seconds went by
// first (only a guard against a hang: every wait here ends on a message).
template <class Done> bool LoopUntil(Done done)
{
    // WaitForMoreEvents sleeps until some event arrives; without this timer a bus that stays
    // silent would keep the loop asleep past its deadline.
    QTimer wake; // the loop looks again at least this often
    wake.start(50);
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

// What the desktop is told: each PropertiesChanged of the player interface.
class ChangeLog : public QObject
{
    Q_OBJECT
public:
    std::vector<QVariantMap> changes;

public slots:
    // The three parameters follow the signal's own (interface, changed values, invalidated names),
    // and SetUp names them in its SLOT() text. A change here must be made there too, since the
    // connection is matched by text at run time.
    void Changed(const QString &interface, const QVariantMap &values, const QStringList &)
    {
        if (interface == kPlayer)
            changes.push_back(values);
    }
};

namespace
{

// Each test registers the player anew and connects a new client. The callbacks record their
// arguments, so a test can compare the reply on the bus with what did or did not reach the player.
class MprisTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::StartWindows(); }

    void SetUp() override
    {
        mpris::PlayerDescription description;
        description.identity = "Sonabar";
        description.desktopEntry = "sonabartest";
        description.uriSchemes = {"file"};
        calls.setVolume = [this](double volume) { volumes.push_back(volume); };
        calls.setShuffle = [this](bool shuffle) { shuffles.push_back(shuffle); };
        calls.setLoop = [this](mpris::LoopStatus loop) { loops.push_back(loop); };
        calls.seek = [this](long long offset) { seeks.push_back(offset); };
        // One path is turned down by the player itself, to tell a refused URI from a file that
        // cannot be played.
        calls.openFile = [this](const std::string &path) {
            opened.push_back(path);
            return path != "/music/unplayable.wav";
        };
        ASSERT_TRUE(RegisterMediaPlayer(description, calls, state));
        client = QDBusConnection::connectToBus(
            QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")),
            QStringLiteral("mpris-test-client"));
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(client.connect(kService, kPath, kProperties,
                                   QStringLiteral("PropertiesChanged"), &log,
                                   SLOT(Changed(QString, QVariantMap, QStringList))));
    }

    void TearDown() override
    {
        RevokeMediaPlayer();
        // connectToBus returns an existing connection when the name is taken, so the name is given
        // up here for the next test to get a new one.
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-client"));
    }

    // The reply to a call of the player, once it came.
    QDBusMessage Call(const QString &interface, const QString &member,
                      const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, member);
        call.setArguments(arguments);
        // A blocking call would hold the thread on which the adaptor has to answer, and no reply
        // would come.
        QDBusPendingCall pending = client.asyncCall(call);
        const QDBusPendingCallWatcher watcher(pending); // its end wakes the loop
        EXPECT_TRUE(LoopUntil([&] { return pending.isFinished(); })) << member.toStdString();
        // Whatever the player sent before its reply has been handed over too.
        QCoreApplication::processEvents();
        return pending.reply();
    }
    QDBusMessage Set(const char *property, const QVariant &value)
    {
        // QDBusVariant keeps the value's own type on the wire: QVariant(1) arrives as an int32,
        // not as a double or boolean. The tests of wrong types depend on this.
        return Call(
            kProperties, QStringLiteral("Set"),
            {kPlayer, QString::fromLatin1(property), QVariant::fromValue(QDBusVariant(value))});
    }
    QVariant Get(const char *property)
    {
        const QDBusMessage reply =
            Call(kProperties, QStringLiteral("Get"), {kPlayer, QString::fromLatin1(property)});
        // An error reply or an empty one has no variant to unwrap and yields an invalid QVariant,
        // which equals none of the expected values.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    static std::string ErrorOf(const QDBusMessage &reply)
    {
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName().toStdString() : "";
    }

    mpris::PlayerCalls calls;
    mpris::PlayerState state;
    std::vector<double> volumes;
    std::vector<bool> shuffles;
    std::vector<mpris::LoopStatus> loops;
    std::vector<long long> seeks;
    std::vector<std::string> opened;
    QDBusConnection client{QString()};
    ChangeLog log;
};

const std::string kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
const std::string kNotSupported = "org.freedesktop.DBus.Error.NotSupported";

// The type is checked as well as the range: 1 and true would convert to a volume of 1.0, yet are
// refused. Not a number needs a case of its own, as it compares false with both bounds and so
// passes a test written as below 0 or above 1.
TEST_F(MprisTest, VolumeIsAFiniteNumberFromZeroToOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        QVariant value;
        bool taken;
    };
    const Case cases[] = {
        {"a half", QVariant(0.5), true},
        {"silence", QVariant(0.0), true},
        {"full", QVariant(1.0), true},
        {"not a number", QVariant(nan), false},
        {"infinity", QVariant(inf), false},
        {"below silence", QVariant(-0.01), false},
        {"beyond full", QVariant(1.5), false},
        {"a text", QVariant(QStringLiteral("loud")), false},
        {"a truth value", QVariant(true), false},
        {"a whole number", QVariant(1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        volumes.clear();
        const QDBusMessage reply = Set("Volume", c.value);
        if (c.taken) {
            EXPECT_EQ(ErrorOf(reply), "");
            EXPECT_EQ(volumes, std::vector<double>{c.value.toDouble()});
        } else {
            EXPECT_EQ(ErrorOf(reply), kInvalidArgs);
            EXPECT_TRUE(volumes.empty());
        }
    }
}

// The single recorded entry for each property shows that the refused values did not reach the
// callback. Shuffle turns down the integer 1 and LoopStatus the integer 2, with no conversion.
TEST_F(MprisTest, ShuffleAndLoopTakeOnlyTheirOwnValues)
{
    EXPECT_EQ(ErrorOf(Set("Shuffle", QVariant(true))), "");
    EXPECT_EQ(ErrorOf(Set("Shuffle", QVariant(QStringLiteral("yes")))), kInvalidArgs);
    EXPECT_EQ(ErrorOf(Set("Shuffle", QVariant(1))), kInvalidArgs);
    EXPECT_EQ(shuffles, std::vector<bool>{true});
    EXPECT_EQ(ErrorOf(Set("LoopStatus", QVariant(QStringLiteral("Playlist")))), "");
    EXPECT_EQ(ErrorOf(Set("LoopStatus", QVariant(QStringLiteral("Forever")))), kInvalidArgs);
    EXPECT_EQ(ErrorOf(Set("LoopStatus", QVariant(2))), kInvalidArgs);
    EXPECT_EQ(loops, std::vector<mpris::LoopStatus>{mpris::LoopStatus::Playlist});
}

// LLONG_MIN has to arrive unchanged; it has no positive counterpart and would overflow if negated.
// A text, a missing argument and a number for the URI are refused before a callback runs.
TEST_F(MprisTest, AMethodTakesOnlyItsOwnArguments)
{
    EXPECT_EQ(ErrorOf(Call(kPlayer, QStringLiteral("Seek"), {QVariant(qlonglong(LLONG_MIN))})), "");
    EXPECT_EQ(ErrorOf(Call(kPlayer, QStringLiteral("Seek"), {QVariant(QStringLiteral("far"))})),
              kInvalidArgs);
    EXPECT_EQ(ErrorOf(Call(kPlayer, QStringLiteral("Seek"), {})), kInvalidArgs);
    EXPECT_EQ(ErrorOf(Call(kPlayer, QStringLiteral("OpenUri"), {QVariant(7)})), kInvalidArgs);
    EXPECT_EQ(seeks, std::vector<long long>{LLONG_MIN});
    EXPECT_TRUE(opened.empty());
}

TEST_F(MprisTest, OpenUriOpensOnlyAnAbsoluteFileUri)
{
    struct Case {
        const char *uri;
        const char *path; // what is opened; null: refused as not supported
    };
    // A taken URI has an empty host or localhost, a scheme in either case, and percent escapes
    // decoded byte by byte: %20 gives a space, %2B a plus and %C3%A9 the two UTF-8 bytes of one
    // letter. Refused are relative and single-slash forms, other hosts, queries and fragments,
    // broken escapes (%zz, %4., a lone %), and control characters, raw or escaped, such as %00,
    // %0A and %7F.
    const Case cases[] = {
        {"file:///music/w1.wav", "/music/w1.wav"},
        {"file:///music/a%20b%2Bc.wav", "/music/a b+c.wav"},
        {"file:///music/%C3%A9t%C3%A9.mid", "/music/\xC3\xA9t\xC3\xA9.mid"},
        {"FILE:///music/w1.wav", "/music/w1.wav"},
        {"file://localhost/music/w1.wav", "/music/w1.wav"},
        {"file:w1.wav", nullptr},
        {"file:/music/w1.wav", nullptr},
        {"file://", nullptr},
        {"file://server/music/w1.wav", nullptr},
        {"file:///music/w1.wav%00.mid", nullptr},
        {"file:///music/w1%0A.wav", nullptr},
        {"file:///music/w1%1f.wav", nullptr},
        {"file:///music/w1%7F.wav", nullptr},
        {"file:///music/w1\t.wav", nullptr},
        {"file:///music/w1%zz.wav", nullptr},
        {"file:///music/w1%4.wav", nullptr},
        {"file:///music/w1.wav%", nullptr},
        {"file:///music/w1.wav?x=1", nullptr},
        {"file:///music/w1.wav#t=3", nullptr},
        {"http://example.org/w1.wav", nullptr},
        {"/music/w1.wav", nullptr},
        {"w1.wav", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uri);
        opened.clear();
        const QDBusMessage reply =
            Call(kPlayer, QStringLiteral("OpenUri"), {QVariant(QString::fromUtf8(c.uri))});
        if (c.path) {
            EXPECT_EQ(ErrorOf(reply), "");
            EXPECT_EQ(opened, std::vector<std::string>{c.path});
        } else {
            EXPECT_EQ(ErrorOf(reply), kNotSupported);
            EXPECT_TRUE(opened.empty());
        }
    }
    // A file the player cannot play is refused the same way.
    opened.clear();
    EXPECT_EQ(ErrorOf(Call(kPlayer, QStringLiteral("OpenUri"),
                           {QVariant(QStringLiteral("file:///music/unplayable.wav"))})),
              kNotSupported);
    // The path was handed to the callback this time; its false answer became the error.
    EXPECT_EQ(opened, std::vector<std::string>{"/music/unplayable.wav"});
}

TEST_F(MprisTest, OneChangeIsOneSignalWithTheNewStateOnly)
{
    // A turn of the event loop that goes through what one Next does: the new
    // selection first, the old sound's end, then the new sound.
    mpris::PlayerState selected = state;
    selected.status = mpris::PlaybackStatus::Playing;
    selected.title = "a.wav";
    selected.serial = 1;
    selected.canGoPrevious = false;
    UpdateMediaPlayer(selected);
    // The first signal is awaited and dropped, which leaves selected as the state that later
    // changes are measured against.
    ASSERT_TRUE(LoopUntil([&] { return log.changes.size() == 1; }));
    log.changes.clear();

    // No turn of the event loop runs between these updates. The status goes from Playing to
    // Stopped and back, the title from a.wav to b.wav; one signal has to carry the outcome,
    // without the passing Stopped.
    mpris::PlayerState moved = selected;
    moved.canGoPrevious = true;
    UpdateMediaPlayer(moved);
    mpris::PlayerState ended = moved;
    ended.status = mpris::PlaybackStatus::Stopped;
    UpdateMediaPlayer(ended);
    mpris::PlayerState next = ended;
    next.status = mpris::PlaybackStatus::Playing;
    next.title = "b.wav";
    next.serial = 2;
    UpdateMediaPlayer(next);
    // The same state again is no change.
    UpdateMediaPlayer(next);
    ASSERT_TRUE(LoopUntil([&] { return !log.changes.empty(); }));
    // A later change, after whose signal nothing of the first can come.
    mpris::PlayerState last = next;
    last.shuffle = true;
    UpdateMediaPlayer(last);
    ASSERT_TRUE(LoopUntil([&] {
        return log.changes.back().contains(QStringLiteral("Shuffle")) &&
               log.changes.back().value(QStringLiteral("Shuffle")) == QVariant(true);
    }));
    EXPECT_EQ(Get("Shuffle"), QVariant(true)); // nothing more came before this reply
    // One signal for the four calls above and one for the shuffle.
    ASSERT_EQ(log.changes.size(), 2u);
    const QVariantMap &change = log.changes.front();
    // Playing is expected in the signal even though the status was Playing before the turn began.
    EXPECT_EQ(change.value(QStringLiteral("PlaybackStatus")).toString(), "Playing");
    EXPECT_EQ(change.value(QStringLiteral("CanGoPrevious")), QVariant(true));
    // A map nested in a variant arrives as an unread QDBusArgument; qdbus_cast reads it out, where
    // toMap() would give an empty one.
    const QVariantMap metadata = qdbus_cast<QVariantMap>(change.value(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), "b.wav");
    EXPECT_EQ(log.changes.back().value(QStringLiteral("Shuffle")), QVariant(true));
}

} // namespace

#include "mpris_test.moc"
