// The MPRIS 2 objects over Qt D-Bus.  One object answers both interfaces and
// org.freedesktop.DBus.Properties from two tables: each property is one row
// (its getter, its setter if it is writable, whether it is signalled), each
// method one row.  The multimedia layer's play events are carried over to the
// main thread for the listeners there.
#include "platform/mpris/mpris.h"

#include "platform/kernel/session_bus.h"
#include "platform/kernel/text.h"
#include "platform/mmsystem/mmsystem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QWindow>

#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace mpris
{

// Joins a relative name to the folder as plain text. Nothing is resolved, so "../a.wav" in
// "/music" becomes "/music/../a.wav"; an empty name stays empty rather than turning into the
// folder.
std::string AbsolutePath(const std::string &name, const std::string &folder)
{
    if (name.empty() || name.front() == '/' || folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FollowedName(const char *event, const char *name)
{
    const std::string text = name ? name : "";
    // A CD event's name is a track such as "track 3", not a file, so no folder may be put before
    // it. A null event is treated the same way.
    if (!event || std::string_view(event).starts_with("cd-"))
        return text;
    char folder[PATH_MAX + 1];
    return AbsolutePath(text, getcwd(folder, sizeof folder) ? folder : "");
}

namespace
{

// MPRIS fixes this path and the interface names, and clients find players by them, so they cannot
// be changed freely. kRootInterface is also the start of the service name that Register asks for.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

QStringList Strings(const std::vector<std::string> &texts)
{
    QStringList list;
    for (const std::string &text : texts)
        list << QString::fromStdString(text);
    return list;
}

QString StatusText(PlaybackStatus status)
{
    switch (status) {
    case PlaybackStatus::Playing:
        return QStringLiteral("Playing");
    case PlaybackStatus::Paused:
        return QStringLiteral("Paused");
    case PlaybackStatus::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

// What a property's getter reads besides the state.
struct Player {
    PlayerDescription description;
    // Each use tests that the call is set first, so a program may leave out those it cannot serve.
    PlayerCalls calls;
    PlayerState state;
};

// Track ids of our own stay out of the /org/mpris name space.
QString TrackPath(const Player &player)
{
    // The state's own track name wins; without one the serial is used. Desktop entry "player" and
    // serial 3 give "/player/track/3". An element of a D-Bus object path may hold only letters,
    // digits and underscores, so both parts must keep to these.
    const QString track = player.state.track.empty() ? QString::number(player.state.serial)
                                                     : QString::fromStdString(player.state.track);
    return QStringLiteral("/") + QString::fromStdString(player.description.desktopEntry) +
           QStringLiteral("/track/") + track;
}

QString LoopText(LoopStatus loop)
{
    switch (loop) {
    case LoopStatus::Track:
        return QStringLiteral("Track");
    case LoopStatus::Playlist:
        return QStringLiteral("Playlist");
    case LoopStatus::None:
        break;
    }
    return QStringLiteral("None");
}

QVariant Metadata(const Player &player)
{
    const PlayerState &now = player.state;
    QVariantMap map;
    // Serial 0 means that no sound has been started yet, and MPRIS has the NoTrack path for that.
    // A player that has stopped keeps its serial and so still shows its last track.
    if (now.serial == 0) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(
                       QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(TrackPath(player))));
    // A length of zero or less is left out rather than sent. The cast makes it a signed 64-bit
    // number on the bus, as MPRIS asks.
    if (now.length > 0)
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(now.length)));
    map.insert(QStringLiteral("xesam:title"), QString::fromStdString(now.title));
    if (!now.path.empty())
        map.insert(
            QStringLiteral("xesam:url"),
            QString::fromUtf8(QUrl::fromLocalFile(QString::fromStdString(now.path)).toEncoded()));
    return map;
}

struct Property {
    const QString &interface;
    const char *name;
    const char *signature;
    // Sent in PropertiesChanged, with every other signalled property of its
    // interface, whenever one of them changes.
    bool signalled;
    QVariant (*get)(const Player &);
    // Null for a property the bus may only read.  A value it does not
    // accept is refused as an invalid argument, and nothing is called.
    bool (*accepts)(const QVariant &) = nullptr;
    void (*set)(const PlayerCalls &, const QVariant &) = nullptr;
};

bool IsLoopText(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    for (LoopStatus loop : {LoopStatus::None, LoopStatus::Track, LoopStatus::Playlist})
        if (value.toString() == LoopText(loop))
            return true;
    return false;
}

// A new property is one row here (and, if it must, a field of PlayerState
// and a call of PlayerCalls).
const Property kProperties[] = {
    {kRootInterface, "CanQuit", "b", false,
     [](const Player &p) { return QVariant(p.state.canQuit); }},
    {kRootInterface, "CanRaise", "b", false,
     [](const Player &p) { return QVariant(p.state.canRaise); }},
    {kRootInterface, "HasTrackList", "b", false, [](const Player &) { return QVariant(false); }},
    {kRootInterface, "Identity", "s", false,
     [](const Player &p) { return QVariant(QString::fromStdString(p.description.identity)); }},
    {kRootInterface, "DesktopEntry", "s", false,
     [](const Player &p) { return QVariant(QString::fromStdString(p.description.desktopEntry)); }},
    {kRootInterface, "SupportedUriSchemes", "as", false,
     [](const Player &p) { return QVariant(Strings(p.description.uriSchemes)); }},
    {kRootInterface, "SupportedMimeTypes", "as", false,
     [](const Player &p) { return QVariant(Strings(p.description.mimeTypes)); }},
    {kPlayerInterface, "PlaybackStatus", "s", true,
     [](const Player &p) { return QVariant(StatusText(p.state.status)); }},
    {kPlayerInterface, "Rate", "d", false, [](const Player &p) { return QVariant(p.state.rate); }},
    {kPlayerInterface, "Metadata", "a{sv}", true, Metadata},
    {kPlayerInterface, "Volume", "d", true,
     [](const Player &p) { return QVariant(p.state.volume); },
     [](const QVariant &v) {
         return v.typeId() == QMetaType::Double && std::isfinite(v.toDouble()) &&
                v.toDouble() >= 0.0 && v.toDouble() <= 1.0;
     },
     [](const PlayerCalls &c, const QVariant &v) {
         if (c.setVolume)
             c.setVolume(v.toDouble());
     }},
    {kPlayerInterface, "LoopStatus", "s", true,
     [](const Player &p) { return QVariant(LoopText(p.state.loop)); }, IsLoopText,
     [](const PlayerCalls &c, const QVariant &v) {
         for (LoopStatus loop : {LoopStatus::None, LoopStatus::Track, LoopStatus::Playlist})
             if (c.setLoop && v.toString() == LoopText(loop))
                 c.setLoop(loop);
     }},
    {kPlayerInterface, "Shuffle", "b", true,
     [](const Player &p) { return QVariant(p.state.shuffle); },
     [](const QVariant &v) { return v.typeId() == QMetaType::Bool; },
     [](const PlayerCalls &c, const QVariant &v) {
         if (c.setShuffle)
             c.setShuffle(v.toBool());
     }},
    // Read on every call: the desktop is never told of the position.
    {kPlayerInterface, "Position", "x", false,
     [](const Player &p) {
         return QVariant(qlonglong(p.calls.position ? p.calls.position() : p.state.position));
     }},
    {kPlayerInterface, "MinimumRate", "d", false,
     [](const Player &p) { return QVariant(p.state.rate); }},
    {kPlayerInterface, "MaximumRate", "d", false,
     [](const Player &p) { return QVariant(p.state.rate); }},
    {kPlayerInterface, "CanGoNext", "b", true,
     [](const Player &p) { return QVariant(p.state.canGoNext); }},
    {kPlayerInterface, "CanGoPrevious", "b", true,
     [](const Player &p) { return QVariant(p.state.canGoPrevious); }},
    {kPlayerInterface, "CanPlay", "b", true,
     [](const Player &p) { return QVariant(p.state.canPlay); }},
    {kPlayerInterface, "CanPause", "b", true,
     [](const Player &p) { return QVariant(p.state.canPause); }},
    {kPlayerInterface, "CanSeek", "b", true,
     [](const Player &p) { return QVariant(p.state.canSeek); }},
    {kPlayerInterface, "CanControl", "b", false,
     [](const Player &p) { return QVariant(p.state.canControl); }},
};

// A method with arguments: its error text, empty when it went well.
using MethodHandler = QString (*)(const Player &, const QList<QVariant> &);

struct Method {
    const QString &interface;
    const char *name;
    const char *signature; // of its arguments; a call with others is refused
    const char *arguments; // for the introspection data
    // Null for a method the player takes and ignores.
    std::function<void()> PlayerCalls::*call;
    MethodHandler handle = nullptr;
};

// The offset is relative and, like other MPRIS times, in microseconds: 2000000 is two seconds on,
// and a negative one goes back. seek gets it unchanged. A missing argument reads as 0.
QString SeekBy(const Player &player, const QList<QVariant> &arguments)
{
    if (player.calls.seek)
        player.calls.seek(arguments.value(0).toLongLong());
    return {};
}

QString SetPositionOf(const Player &player, const QList<QVariant> &arguments)
{
    // A position for a track that no longer plays is ignored.
    const QString track = arguments.value(0).value<QDBusObjectPath>().path();
    // The client's track id must equal the one Metadata gives now. With serial 0 Metadata shows
    // NoTrack, so no id can match a real track and the call is dropped.
    if (player.calls.setPosition && player.state.serial != 0 && track == TrackPath(player))
        player.calls.setPosition(arguments.value(1).toLongLong());
    return {};
}

// The absolute path a file:// URI names on this machine; none for any other
// URI, and for one whose path holds a control character or an escape that is
// not one (a path cut at a NUL would be another file).
std::optional<std::string> LocalPathOf(const QString &uri)
{
    const std::string text = uri.toStdString();
    static constexpr std::string_view kScheme = "file://";
    if (!kernel::StartsWithNoCase(text, kScheme))
        return std::nullopt;
    const std::size_t slash = text.find('/', kScheme.size());
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string_view host =
        std::string_view(text).substr(kScheme.size(), slash - kScheme.size());
    if (!host.empty() && !kernel::EqualsNoCase(host, "localhost"))
        return std::nullopt;
    std::string path;
    for (std::size_t i = slash; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A file URI has neither a query nor a fragment.
        if (c == '?' || c == '#')
            return std::nullopt;
        if (c == '%') {
            const int high = i + 2 < text.size() ? kernel::HexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? kernel::HexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            c = static_cast<unsigned char>(high * 16 + low);
            i += 2;
        }
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
        path += static_cast<char>(c);
    }
    return path;
}

QString OpenUri(const Player &player, const QList<QVariant> &arguments)
{
    const QString uri = arguments.value(0).toString();
    const std::optional<std::string> path = LocalPathOf(uri);
    if (!path)
        return QStringLiteral("Only file:// URIs of absolute paths can be opened");
    if (!player.calls.openFile || !player.calls.openFile(*path))
        return QStringLiteral("Cannot play %1").arg(QString::fromStdString(*path));
    return {};
}

const Method kMethods[] = {
    {kRootInterface, "Raise", "", "", &PlayerCalls::raise},
    {kRootInterface, "Quit", "", "", &PlayerCalls::quit},
    {kPlayerInterface, "Next", "", "", &PlayerCalls::next},
    {kPlayerInterface, "Previous", "", "", &PlayerCalls::previous},
    {kPlayerInterface, "Pause", "", "", &PlayerCalls::pause},
    {kPlayerInterface, "PlayPause", "", "", &PlayerCalls::playPause},
    {kPlayerInterface, "Stop", "", "", &PlayerCalls::stop},
    {kPlayerInterface, "Play", "", "", &PlayerCalls::play},
    {kPlayerInterface, "Seek", "x", "<arg name=\"Offset\" type=\"x\" direction=\"in\"/>", nullptr,
     SeekBy},
    {kPlayerInterface, "SetPosition", "ox",
     "<arg name=\"TrackId\" type=\"o\" direction=\"in\"/>"
     "<arg name=\"Position\" type=\"x\" direction=\"in\"/>",
     nullptr, SetPositionOf},
    {kPlayerInterface, "OpenUri", "s", "<arg name=\"Uri\" type=\"s\" direction=\"in\"/>", nullptr,
     OpenUri},
};

const Property *FindProperty(const QString &interface, const QString &name)
{
    for (const Property &property : kProperties)
        if (property.interface == interface && name == QLatin1String(property.name))
            return &property;
    return nullptr;
}

// The values of the signalled properties of one interface.
QVariantMap SignalledValues(const Player &player, const QString &interface)
{
    // Update also runs this on an older copy of the player to find what changed. A signalled
    // getter must therefore read only the state or the description: one that asked a live call
    // would give the same value for both copies and hide the change.
    QVariantMap values;
    for (const Property &property : kProperties)
        if (property.signalled && property.interface == interface)
            values.insert(QLatin1String(property.name), property.get(player));
    return values;
}

// The object on the bus, one per registered player.
class BusObject : public QDBusVirtualObject
{
public:
    BusObject(Player player, QDBusConnection connection)
        : player_(std::move(player)), bus_(std::move(connection))
    {
        for (const QString *interface : {&kRootInterface, &kPlayerInterface})
            told_[*interface] = SignalledValues(player_, *interface);
    }

    bool Register()
    {
        // The object goes up before the name, so a client that sees the name appear finds the
        // object there to answer.
        if (!bus_.registerVirtualObject(kObjectPath, this))
            return false;
        // A second player of the same name takes a name of its own.
        serviceName_ =
            kRootInterface + "." + QString::fromStdString(player_.description.desktopEntry);
        if (bus_.registerService(serviceName_))
            return true;
        // With desktop entry "player" and process id 4711 the second try is
        // "org.mpris.MediaPlayer2.player.instance4711".
        serviceName_ += QStringLiteral(".instance") + QString::number(getpid());
        if (bus_.registerService(serviceName_))
            return true;
        // Neither name could be had, so the object is taken down again and the name forgotten;
        // Unregister then has no name to release.
        bus_.unregisterObject(kObjectPath);
        serviceName_.clear();
        return false;
    }

    void Unregister()
    {
        Flush();
        if (!serviceName_.isEmpty())
            bus_.unregisterService(serviceName_);
        bus_.unregisterObject(kObjectPath);
    }

    // The desktop hears of what changed once the event loop has handled
    // what is already waiting: what one call or one sound set going (a new
    // selection, the old sound's end, the new one's start) is one change,
    // told once with the state it ends in.
    void Update(const PlayerState &state)
    {
        player_.state = state;
        if (flushPosted_)
            return;
        flushPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kFlushEvent), Qt::LowEventPriority);
    }

    void Seeked(long long position)
    {
        // What changed before the jump is told before it.
        Flush();
        QDBusMessage signal =
            QDBusMessage::createSignal(kObjectPath, kPlayerInterface, QStringLiteral("Seeked"));
        signal << qlonglong(position);
        bus_.send(signal);
    }

    QString introspect(const QString &) const override
    {
        QString xml;
        for (const QString *interface : {&kRootInterface, &kPlayerInterface}) {
            xml += QStringLiteral("<interface name=\"%1\">").arg(*interface);
            for (const Method &method : kMethods)
                if (method.interface == *interface)
                    xml += QStringLiteral("<method name=\"%1\">%2</method>")
                               .arg(QLatin1String(method.name), QLatin1String(method.arguments));
            for (const Property &property : kProperties)
                if (property.interface == *interface)
                    xml += QStringLiteral("<property name=\"%1\" type=\"%2\" access=\"%3\"/>")
                               .arg(QLatin1String(property.name), QLatin1String(property.signature),
                                    property.set ? QStringLiteral("readwrite")
                                                 : QStringLiteral("read"));
            if (interface == &kPlayerInterface)
                xml += QStringLiteral(
                    "<signal name=\"Seeked\"><arg name=\"Position\" type=\"x\"/></signal>");
            xml += QStringLiteral("</interface>");
        }
        return xml;
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString interface = message.interface();
        if (interface == kIntrospectableInterface)
            return false; // answered by Qt from introspect()
        if (interface == kPropertiesInterface)
            return HandleProperties(message, connection);
        for (const Method &method : kMethods) {
            if ((interface.isEmpty() || interface == method.interface) &&
                message.member() == QLatin1String(method.name)) {
                if (message.signature() != QLatin1String(method.signature)) {
                    connection.send(message.createErrorReply(
                        QDBusError::InvalidArgs,
                        QStringLiteral("%1 takes (%2)")
                            .arg(message.member(), QLatin1String(method.signature))));
                    return true;
                }
                if (method.handle) {
                    const QString error = method.handle(player_, message.arguments());
                    connection.send(error.isEmpty() ? message.createReply()
                                                    : message.createErrorReply(
                                                          QDBusError::NotSupported, error));
                    return true;
                }
                // The reply goes first: a call may run a modal loop.
                connection.send(message.createReply());
                if (method.call && player_.calls.*method.call)
                    (player_.calls.*method.call)();
                return true;
            }
        }
        connection.send(message.createErrorReply(
            QDBusError::UnknownMethod,
            QStringLiteral("No method %1.%2").arg(interface, message.member())));
        return true;
    }

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == kFlushEvent)
            Flush();
    }

private:
    static constexpr QEvent::Type kFlushEvent = QEvent::User;

    // Sends what changed since the desktop was last told.
    void Flush()
    {
        flushPosted_ = false;
        for (const QString *interface : {&kRootInterface, &kPlayerInterface}) {
            QVariantMap values = SignalledValues(player_, *interface);
            if (values == told_[*interface])
                continue;
            QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kPropertiesInterface,
                                                             QStringLiteral("PropertiesChanged"));
            signal << *interface << values << QStringList();
            bus_.send(signal);
            told_[*interface] = std::move(values);
        }
    }

    bool HandleProperties(const QDBusMessage &message, const QDBusConnection &connection)
    {
        const QList<QVariant> arguments = message.arguments();
        const QString interface = arguments.value(0).toString();
        const QString name = arguments.value(1).toString();
        const QString member = message.member();
        if (member == QLatin1String("GetAll")) {
            QVariantMap values;
            for (const Property &property : kProperties)
                if (property.interface == interface)
                    values.insert(QLatin1String(property.name), property.get(player_));
            connection.send(message.createReply(QVariant(values)));
            return true;
        }
        const Property *property = FindProperty(interface, name);
        if (member == QLatin1String("Get") && property) {
            connection.send(
                message.createReply(QVariant::fromValue(QDBusVariant(property->get(player_)))));
            return true;
        }
        if (member == QLatin1String("Set") && property && property->set) {
            const QVariant value = arguments.value(2).value<QDBusVariant>().variant();
            if (!property->accepts(value)) {
                connection.send(message.createErrorReply(
                    QDBusError::InvalidArgs, QStringLiteral("Not a value of %1").arg(name)));
                return true;
            }
            connection.send(message.createReply());
            property->set(player_.calls, value);
            return true;
        }
        if (member == QLatin1String("Set") && property) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                QStringLiteral("Property %1 is read-only").arg(name)));
            return true;
        }
        connection.send(message.createErrorReply(
            property || member == QLatin1String("Get") ? QDBusError::UnknownProperty
                                                       : QDBusError::UnknownMethod,
            QStringLiteral("No property %1.%2").arg(interface, name)));
        return true;
    }

    Player player_;
    QDBusConnection bus_;
    QString serviceName_;
    // The signalled values the desktop was last told, by interface.
    std::map<QString, QVariantMap> told_;
    bool flushPosted_ = false;
};

// Lives on the main thread, between registration and revocation.
QPointer<BusObject> theObject;

// Offers the player on the toolkit's own session connection (one connection
// for the process); false when it cannot.
bool PutOnBus(Player player)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object has no parent and theObject does not own it, so RevokeMediaPlayer has to delete
    // it.
    auto *object = new BusObject(std::move(player), bus);
    if (!object->Register()) {
        delete object;
        return false;
    }
    // Set only once Register has succeeded, so a non-null theObject means that the player is on
    // the bus.
    theObject = object;
    return true;
}

// A window shown but not yet on the screen: the player goes on the bus after
// its first expose, so the bus's round trips never delay the window.
class PendingPlayer : public QObject
{
public:
    // This object has no parent either: it deletes itself after the first expose, unless
    // RevokeMediaPlayer does so earlier.
    PendingPlayer(Player player, QWindow *window) : player_(std::move(player)), window_(window)
    {
        window->installEventFilter(this);
    }

    // Nobody on the bus can see the player yet, so no signal is needed; PutOnBus later takes the
    // newest state.
    void Update(const PlayerState &state) { player_.state = state; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            // Taken off at once, so that a further expose cannot queue a second PutOnBus with a
            // player already moved away.
            window_->removeEventFilter(this);
            // After the expose has been handled, from the event loop.
            QTimer::singleShot(0, this, [this] {
                // The timer is bound to this object, so if RevokeMediaPlayer deletes it first,
                // this never runs.
                PutOnBus(std::move(player_));
                deleteLater();
            });
        }
        return false;
    }

private:
    Player player_;
    QPointer<QWindow> window_;
};

// A QPointer turns null when its object is deleted. After deleteLater has taken effect this clears
// itself, and if PutOnBus failed a player can be registered again.
QPointer<PendingPlayer> thePending;

// The first top-level window that is shown and not yet exposed; one shown
// minimized is not waited for, as it may stay so for long.
QWindow *WindowNotYetExposed()
{
    // The application may be a plain QCoreApplication, which has no windows to wait for.
    if (!qobject_cast<QGuiApplication *>(qApp))
        return nullptr;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && !window->isExposed() &&
            !(window->windowStates() & Qt::WindowMinimized))
            return window;
    return nullptr;
}

// Carries play events over to the main thread.  Made there on first use and
// kept for the whole process, so a listener call still under way on another
// thread never meets a deleted object.
QObject *Relay()
{
    // The relay belongs to the thread that makes it, and calls queued on it run there. Made on
    // another thread, it would deliver the events to the wrong place.
    static QObject *relay = new QObject;
    return relay;
}

// The main thread's listeners, with the layer's listener id each is fed by.
struct MainThreadListener {
    int layerId;
    std::function<void(const std::string &, const std::string &)> call;
};
// There is no lock: events look listeners up on the relay's thread, so adding and removing must
// happen on that thread too.
std::map<int, MainThreadListener> mainThreadListeners;
// Ids begin at 1, as 0 reports failure, and a removed one is not given out again, so an event
// still queued for it cannot reach a newer listener.
int lastListenerId = 0;

} // namespace

} // namespace mpris

using namespace mpris;

bool RegisterMediaPlayer(const PlayerDescription &description, PlayerCalls calls,
                         const PlayerState &state)
{
    // One player at a time, whether on the bus or still waiting for its window.
    if (theObject || thePending || description.desktopEntry.empty() || !qApp)
        return false;
    if (kernel::SessionBusAddress().empty())
        return false;
    Player player{description, std::move(calls), state};
    if (QWindow *window = WindowNotYetExposed()) {
        // True here means that the player was accepted, not that it is on the bus: PutOnBus runs
        // later and its result is not passed back.
        thePending = new PendingPlayer(std::move(player), window);
        return true;
    }
    return PutOnBus(std::move(player));
}

void UpdateMediaPlayer(const PlayerState &state)
{
    // theObject comes first because both pointers are set for a short while after PutOnBus, until
    // the deferred deletion happens. By then the pending copy has been moved from, and an update
    // to it would be lost.
    if (theObject)
        theObject->Update(state);
    else if (thePending)
        thePending->Update(state);
}

void MediaPlayerSeeked(long long position)
{
    if (theObject)
        theObject->Seeked(position);
}

void RevokeMediaPlayer()
{
    // Deleting a null pointer does nothing, so this needs no test. A player still waiting was
    // never on the bus and has nothing to unregister.
    delete thePending.data();
    if (!theObject)
        return;
    theObject->Unregister();
    delete theObject.data();
}

int AddMainThreadPlayListener(
    std::function<void(const std::string &event, const std::string &name)> listener)
{
    if (!qApp || !listener)
        return 0;
    QObject *relay = Relay();
    const int id = ++lastListenerId;
    // Events come on the thread where they happen; the name is made absolute
    // there, against the folder current at that moment.
    const int layerId = AddPlayListener([relay, id](const char *event, const char *name) {
        // Both strings are copied now, because the queued call runs later and cannot count on the
        // layer's pointers.
        std::string what = event;
        std::string file = FollowedName(event, name);
        QMetaObject::invokeMethod(
            relay,
            [id, what = std::move(what), file = std::move(file)] {
                // Looked up by id on delivery, as the listener may have been removed while the
                // event waited in the queue.
                const auto found = mainThreadListeners.find(id);
                if (found != mainThreadListeners.end())
                    found->second.call(what, file);
            },
            Qt::QueuedConnection);
    });
    // The entry can only be made now because it needs layerId. An event that comes in between is
    // not lost: it waits in the main thread's queue until this function has returned.
    mainThreadListeners[id] = {layerId, std::move(listener)};
    return id;
}

void RemoveMainThreadPlayListener(int id)
{
    const auto found = mainThreadListeners.find(id);
    if (found == mainThreadListeners.end())
        return;
    // The feed is stopped before the entry goes. Events already queued then find no entry and are
    // dropped.
    RemovePlayListener(found->second.layerId);
    mainThreadListeners.erase(found);
}
