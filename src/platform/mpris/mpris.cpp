// The MPRIS 2 objects over Qt D-Bus.  One object answers both interfaces and
// org.freedesktop.DBus.Properties from two tables: each property is one row
// (its getter, its setter if it is writable, whether it is signalled), each
// method one row.  The multimedia layer's play events are carried over to the
// main thread for the listeners there.
#include "platform/mpris/mpris.h"

#include "platform/kernel/session_bus.h"
#include "platform/mmsystem/mmsystem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <climits>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace mpris
{

std::string AbsolutePath(const std::string &name, const std::string &folder)
{
    if (name.empty() || name.front() == '/' || folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FollowedName(const char *event, const char *name)
{
    const std::string text = name ? name : "";
    if (!event || std::string_view(event).starts_with("cd-"))
        return text;
    char folder[PATH_MAX + 1];
    return AbsolutePath(text, getcwd(folder, sizeof folder) ? folder : "");
}

namespace
{

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString ConnectionName = QStringLiteral("sonabar-media-player");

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
    PlayerCalls calls;
    PlayerState state;
};

QVariant Metadata(const Player &player)
{
    const PlayerState &now = player.state;
    QVariantMap map;
    if (now.serial == 0) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(
                       QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return map;
    }
    // Track ids of our own stay out of the /org/mpris name space.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(
                   QStringLiteral("/") + QString::fromStdString(player.description.desktopEntry) +
                   QStringLiteral("/track/") + QString::number(now.serial))));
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
    // Null for a property the bus may only read.
    void (*set)(const PlayerCalls &, const QVariant &) = nullptr;
};

// A new property is one row here (and, if it must, a field of PlayerState
// and a call of PlayerCalls).
const Property Properties[] = {
    {RootInterface, "CanQuit", "b", false,
     [](const Player &p) { return QVariant(p.state.canQuit); }},
    {RootInterface, "CanRaise", "b", false,
     [](const Player &p) { return QVariant(p.state.canRaise); }},
    {RootInterface, "HasTrackList", "b", false, [](const Player &) { return QVariant(false); }},
    {RootInterface, "Identity", "s", false,
     [](const Player &p) { return QVariant(QString::fromStdString(p.description.identity)); }},
    {RootInterface, "DesktopEntry", "s", false,
     [](const Player &p) { return QVariant(QString::fromStdString(p.description.desktopEntry)); }},
    {RootInterface, "SupportedUriSchemes", "as", false,
     [](const Player &p) { return QVariant(Strings(p.description.uriSchemes)); }},
    {RootInterface, "SupportedMimeTypes", "as", false,
     [](const Player &p) { return QVariant(Strings(p.description.mimeTypes)); }},
    {PlayerInterface, "PlaybackStatus", "s", true,
     [](const Player &p) { return QVariant(StatusText(p.state.status)); }},
    {PlayerInterface, "Rate", "d", false, [](const Player &p) { return QVariant(p.state.rate); }},
    {PlayerInterface, "Metadata", "a{sv}", true, Metadata},
    {PlayerInterface, "Volume", "d", false,
     [](const Player &p) { return QVariant(p.state.volume); }},
    {PlayerInterface, "Position", "x", false,
     [](const Player &p) { return QVariant(qlonglong(p.state.position)); }},
    {PlayerInterface, "MinimumRate", "d", false,
     [](const Player &p) { return QVariant(p.state.rate); }},
    {PlayerInterface, "MaximumRate", "d", false,
     [](const Player &p) { return QVariant(p.state.rate); }},
    {PlayerInterface, "CanGoNext", "b", false,
     [](const Player &p) { return QVariant(p.state.canGoNext); }},
    {PlayerInterface, "CanGoPrevious", "b", false,
     [](const Player &p) { return QVariant(p.state.canGoPrevious); }},
    {PlayerInterface, "CanPlay", "b", false,
     [](const Player &p) { return QVariant(p.state.canPlay); }},
    {PlayerInterface, "CanPause", "b", false,
     [](const Player &p) { return QVariant(p.state.canPause); }},
    {PlayerInterface, "CanSeek", "b", false,
     [](const Player &p) { return QVariant(p.state.canSeek); }},
    {PlayerInterface, "CanControl", "b", false,
     [](const Player &p) { return QVariant(p.state.canControl); }},
};

struct Method {
    const QString &interface;
    const char *name;
    const char *arguments; // for the introspection data
    // Null for a method the player takes and ignores.
    std::function<void()> PlayerCalls::*call;
};

const Method Methods[] = {
    {RootInterface, "Raise", "", &PlayerCalls::raise},
    {RootInterface, "Quit", "", &PlayerCalls::quit},
    {PlayerInterface, "Next", "", &PlayerCalls::next},
    {PlayerInterface, "Previous", "", &PlayerCalls::previous},
    {PlayerInterface, "Pause", "", &PlayerCalls::pause},
    {PlayerInterface, "PlayPause", "", &PlayerCalls::playPause},
    {PlayerInterface, "Stop", "", &PlayerCalls::stop},
    {PlayerInterface, "Play", "", &PlayerCalls::play},
    // The player has no way to seek or to open a named file.
    {PlayerInterface, "Seek", "<arg name=\"Offset\" type=\"x\" direction=\"in\"/>", nullptr},
    {PlayerInterface, "SetPosition",
     "<arg name=\"TrackId\" type=\"o\" direction=\"in\"/>"
     "<arg name=\"Position\" type=\"x\" direction=\"in\"/>",
     nullptr},
    {PlayerInterface, "OpenUri", "<arg name=\"Uri\" type=\"s\" direction=\"in\"/>", nullptr},
};

const Property *FindProperty(const QString &interface, const QString &name)
{
    for (const Property &property : Properties)
        if (property.interface == interface && name == QLatin1String(property.name))
            return &property;
    return nullptr;
}

// The values of the signalled properties of one interface.
QVariantMap SignalledValues(const Player &player, const QString &interface)
{
    QVariantMap values;
    for (const Property &property : Properties)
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
    }

    bool Register()
    {
        if (!bus_.registerVirtualObject(ObjectPath, this))
            return false;
        // A second player of the same name takes a name of its own.
        serviceName_ =
            RootInterface + "." + QString::fromStdString(player_.description.desktopEntry);
        if (bus_.registerService(serviceName_))
            return true;
        serviceName_ += QStringLiteral(".instance") + QString::number(getpid());
        if (bus_.registerService(serviceName_))
            return true;
        bus_.unregisterObject(ObjectPath);
        serviceName_.clear();
        return false;
    }

    void Unregister()
    {
        if (!serviceName_.isEmpty())
            bus_.unregisterService(serviceName_);
        bus_.unregisterObject(ObjectPath);
    }

    void Update(const PlayerState &state)
    {
        Player before = player_;
        player_.state = state;
        for (const QString *interface : {&RootInterface, &PlayerInterface}) {
            const QVariantMap changed = SignalledValues(player_, *interface);
            if (changed == SignalledValues(before, *interface))
                continue;
            QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, PropertiesInterface,
                                                             QStringLiteral("PropertiesChanged"));
            signal << *interface << changed << QStringList();
            bus_.send(signal);
        }
    }

    QString introspect(const QString &) const override
    {
        QString xml;
        for (const QString *interface : {&RootInterface, &PlayerInterface}) {
            xml += QStringLiteral("<interface name=\"%1\">").arg(*interface);
            for (const Method &method : Methods)
                if (method.interface == *interface)
                    xml += QStringLiteral("<method name=\"%1\">%2</method>")
                               .arg(QLatin1String(method.name), QLatin1String(method.arguments));
            for (const Property &property : Properties)
                if (property.interface == *interface)
                    xml += QStringLiteral("<property name=\"%1\" type=\"%2\" access=\"%3\"/>")
                               .arg(QLatin1String(property.name), QLatin1String(property.signature),
                                    property.set ? QStringLiteral("readwrite")
                                                 : QStringLiteral("read"));
            if (interface == &PlayerInterface)
                xml += QStringLiteral(
                    "<signal name=\"Seeked\"><arg name=\"Position\" type=\"x\"/></signal>");
            xml += QStringLiteral("</interface>");
        }
        return xml;
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString interface = message.interface();
        if (interface == IntrospectableInterface)
            return false; // answered by Qt from introspect()
        if (interface == PropertiesInterface)
            return HandleProperties(message, connection);
        for (const Method &method : Methods) {
            if ((interface.isEmpty() || interface == method.interface) &&
                message.member() == QLatin1String(method.name)) {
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

private:
    bool HandleProperties(const QDBusMessage &message, const QDBusConnection &connection)
    {
        const QList<QVariant> arguments = message.arguments();
        const QString interface = arguments.value(0).toString();
        const QString name = arguments.value(1).toString();
        const QString member = message.member();
        if (member == QLatin1String("GetAll")) {
            QVariantMap values;
            for (const Property &property : Properties)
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
            connection.send(message.createReply());
            property->set(player_.calls, arguments.value(2).value<QDBusVariant>().variant());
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
};

// Lives on the main thread, between registration and revocation.
QPointer<BusObject> theObject;

// Carries play events over to the main thread.  Made there on first use and
// kept for the whole process, so a listener call still under way on another
// thread never meets a deleted object.
QObject *Relay()
{
    static QObject *relay = new QObject;
    return relay;
}

// The main thread's listeners, with the layer's listener id each is fed by.
struct MainThreadListener {
    int layerId;
    std::function<void(const std::string &, const std::string &)> call;
};
std::map<int, MainThreadListener> mainThreadListeners;
int lastListenerId = 0;

} // namespace

} // namespace mpris

using namespace mpris;

bool RegisterMediaPlayer(const PlayerDescription &description, PlayerCalls calls,
                         const PlayerState &state)
{
    if (theObject || description.desktopEntry.empty() || !qApp)
        return false;
    const QString address = QString::fromStdString(kernel::SessionBusAddress());
    if (address.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::connectToBus(address, ConnectionName);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(ConnectionName);
        return false;
    }
    auto *object = new BusObject(Player{description, std::move(calls), state}, bus);
    if (!object->Register()) {
        delete object;
        QDBusConnection::disconnectFromBus(ConnectionName);
        return false;
    }
    theObject = object;
    return true;
}

void UpdateMediaPlayer(const PlayerState &state)
{
    if (theObject)
        theObject->Update(state);
}

void RevokeMediaPlayer()
{
    if (!theObject)
        return;
    theObject->Unregister();
    delete theObject.data();
    QDBusConnection::disconnectFromBus(ConnectionName);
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
        std::string what = event;
        std::string file = FollowedName(event, name);
        QMetaObject::invokeMethod(
            relay,
            [id, what = std::move(what), file = std::move(file)] {
                const auto found = mainThreadListeners.find(id);
                if (found != mainThreadListeners.end())
                    found->second.call(what, file);
            },
            Qt::QueuedConnection);
    });
    mainThreadListeners[id] = {layerId, std::move(listener)};
    return id;
}

void RemoveMainThreadPlayListener(int id)
{
    const auto found = mainThreadListeners.find(id);
    if (found == mainThreadListeners.end())
        return;
    RemovePlayListener(found->second.layerId);
    mainThreadListeners.erase(found);
}
