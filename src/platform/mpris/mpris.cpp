// The MPRIS 2 interfaces over Qt D-Bus.  Calls from the bus arrive in the
// main thread's event loop and become WM_COMMAND messages to the window; the
// multimedia layer's play events are carried over to that thread too.
#include "platform/mpris/mpris.h"

#include "platform/kernel/session_bus.h"
#include "platform/mmsystem/mmsystem.h"
#include "platform/mpris/media_control.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <string>
#include <unistd.h>

namespace mpris
{

namespace
{

const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString ConnectionName = QStringLiteral("sonabar-media-player");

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

class Player;

// org.mpris.MediaPlayer2
class RootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    RootAdaptor(QObject *parent, Player &player) : QDBusAbstractAdaptor(parent), player_(player) {}

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList SupportedMimeTypes() const
    {
        return {QStringLiteral("audio/x-wav"), QStringLiteral("audio/wav"),
                QStringLiteral("audio/vnd.wave"), QStringLiteral("audio/midi"),
                QStringLiteral("audio/x-midi")};
    }

public slots:
    void Raise();
    void Quit();

private:
    Player &player_;
};

// org.mpris.MediaPlayer2.Player
class PlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanControl)
    Q_PROPERTY(bool CanGoPrevious READ CanControl)
    Q_PROPERTY(bool CanPlay READ CanControl)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    PlayerAdaptor(QObject *parent, Player &player) : QDBusAbstractAdaptor(parent), player_(player)
    {
    }

    QString PlaybackStatus() const;
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const;
    double Volume() const { return 1.0; }
    qlonglong Position() const { return 0; }
    bool CanSeek() const { return false; }
    bool CanControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // The window has no way to seek or to open a named file.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

signals:
    void Seeked(qlonglong position);

private:
    Player &player_;
};

// The object on the bus, one per registered window.
class Player : public QObject
{
public:
    Player(HWND window, const std::string &identity, QDBusConnection connection)
        : control(window), identity(QString::fromStdString(identity)),
          desktopEntry(QString::fromStdString(identity).toLower()), bus(std::move(connection))
    {
        new RootAdaptor(this, *this);
        new PlayerAdaptor(this, *this);
    }

    bool Register()
    {
        if (!bus.registerObject(ObjectPath, this))
            return false;
        // A second player of the same name takes a name of its own.
        serviceName = RootInterface + "." + desktopEntry;
        if (bus.registerService(serviceName))
            return true;
        serviceName += QStringLiteral(".instance") + QString::number(getpid());
        if (bus.registerService(serviceName))
            return true;
        bus.unregisterObject(ObjectPath);
        serviceName.clear();
        return false;
    }

    void Unregister()
    {
        if (!serviceName.isEmpty())
            bus.unregisterService(serviceName);
        bus.unregisterObject(ObjectPath);
    }

    void Follow(const std::string &event, const std::string &name)
    {
        if (control.Follow(event, name))
            SendChanges();
    }

    QVariantMap Metadata() const
    {
        const NowPlaying &now = control.Now();
        QVariantMap map;
        if (now.serial == 0) {
            map.insert(QStringLiteral("mpris:trackid"),
                       QVariant::fromValue(QDBusObjectPath(
                           QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
            return map;
        }
        // Track ids of our own stay out of the /org/mpris name space.
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/") + desktopEntry +
                                                       QStringLiteral("/track/") +
                                                       QString::number(now.serial))));
        map.insert(QStringLiteral("xesam:title"), QString::fromStdString(now.title));
        if (!now.path.empty())
            map.insert(QStringLiteral("xesam:url"),
                       QString::fromUtf8(
                           QUrl::fromLocalFile(QString::fromStdString(now.path)).toEncoded()));
        return map;
    }

    MediaControl control;
    const QString identity;
    const QString desktopEntry;

private:
    void SendChanges()
    {
        QVariantMap changed;
        changed.insert(QStringLiteral("PlaybackStatus"), StatusText(control.Now().status));
        changed.insert(QStringLiteral("Metadata"), Metadata());
        QDBusMessage signal = QDBusMessage::createSignal(
            ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << PlayerInterface << changed << QStringList();
        bus.send(signal);
    }

    QDBusConnection bus;
    QString serviceName;
};

QString RootAdaptor::Identity() const
{
    return player_.identity;
}
QString RootAdaptor::DesktopEntry() const
{
    return player_.desktopEntry;
}
void RootAdaptor::Raise()
{
    player_.control.Raise();
}
void RootAdaptor::Quit()
{
    player_.control.Quit();
}

QString PlayerAdaptor::PlaybackStatus() const
{
    return StatusText(player_.control.Now().status);
}
QVariantMap PlayerAdaptor::Metadata() const
{
    return player_.Metadata();
}
void PlayerAdaptor::Next()
{
    player_.control.Next();
}
void PlayerAdaptor::Previous()
{
    player_.control.Previous();
}
void PlayerAdaptor::Pause()
{
    player_.control.Pause();
}
void PlayerAdaptor::PlayPause()
{
    player_.control.PlayPause();
}
void PlayerAdaptor::Stop()
{
    player_.control.Stop();
}
void PlayerAdaptor::Play()
{
    player_.control.Play();
}

// Lives on the main thread, between registration and revocation.
QPointer<Player> thePlayer;
int listenerId = 0;

// Carries play events over to the main thread.  Made there on the first
// registration and kept for the whole process, so a listener call still
// under way on another thread never meets a deleted object.
QObject *Relay()
{
    static QObject *relay = new QObject;
    return relay;
}

} // namespace

} // namespace mpris

using namespace mpris;

void RegisterMediaPlayer(HWND mainWindow, LPCSTR applicationName)
{
    if (thePlayer || !mainWindow || !applicationName || !*applicationName || !qApp)
        return;
    const QString address = QString::fromStdString(kernel::SessionBusAddress());
    if (address.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::connectToBus(address, ConnectionName);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(ConnectionName);
        return;
    }
    auto *player = new Player(mainWindow, applicationName, bus);
    if (!player->Register()) {
        delete player;
        QDBusConnection::disconnectFromBus(ConnectionName);
        return;
    }
    thePlayer = player;
    QObject *relay = Relay();
    // Events come on the thread where they happen; the name is made absolute
    // there, against the folder current at that moment.
    listenerId = AddPlayListener([relay](const char *event, const char *name) {
        std::string what = event;
        std::string file = FollowedName(event, name);
        QMetaObject::invokeMethod(
            relay,
            [what = std::move(what), file = std::move(file)] {
                if (thePlayer)
                    thePlayer->Follow(what, file);
            },
            Qt::QueuedConnection);
    });
}

void RevokeMediaPlayer()
{
    if (!thePlayer)
        return;
    RemovePlayListener(listenerId);
    listenerId = 0;
    thePlayer->Unregister();
    delete thePlayer.data();
    QDBusConnection::disconnectFromBus(ConnectionName);
}

#include "mpris.moc"
