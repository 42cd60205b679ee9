#include "app/instance_handover.h"

#include "app/forms/native_name.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <climits>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype maxMessage = PATH_MAX; // a path's bytes and the NUL
constexpr int senderTimeoutMs = 2000; // a sender that says nothing is dropped after this
constexpr char acceptedAnswer = 'y';

// Only a process of this user may hand over a path.
bool fromThisUser(const QLocalSocket& socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
        && size == sizeof peer && peer.uid == ::geteuid();
}

// The path a message carries; nullopt when it is not the absolute path of something that
// exists.
std::optional<QString> pathIn(const QByteArray& message)
{
    struct stat status
    { };
    if (!message.startsWith('/') || ::stat(message.constData(), &status) != 0)
        return std::nullopt;
    return forms::nameFromNative(message);
}

void drop(QLocalSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return static_cast<int>(deadline.remainingTime());
}

} // namespace

QString handoverSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/lumora-viewer.socket");
}

bool handOverPath(const QString& path, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(handoverSocketPath());
    if (!socket.waitForConnected(remainingMs(deadline)))
        return false;
    socket.write(forms::nativePath(path) + '\0');
    socket.flush();
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(remainingMs(deadline)))
            return false;
    return socket.read(1) == QByteArray(1, acceptedAnswer);
}

HandoverServer::HandoverServer(QObject* parent)
    : QObject(parent)
{
    // The socket file is made for the user alone (mode 0700), before it is reachable.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &HandoverServer::accept);
}

HandoverServer::~HandoverServer() = default;

bool HandoverServer::listen()
{
    const QString path = handoverSocketPath();
    QDir().mkpath(QFileInfo(path).path());
    // The lock holder alone gets here, so a socket file already there is an ended copy's.
    QLocalServer::removeServer(path);
    return server_.listen(path);
}

void HandoverServer::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!fromThisUser(*socket)) {
            drop(socket);
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(senderTimeoutMs, socket, [socket] { drop(socket); });
        const auto read = [this, socket] {
            const QByteArray pending = socket->peek(maxMessage + 1);
            const qsizetype end = pending.indexOf('\0');
            if (end < 0) {
                if (pending.size() > maxMessage)
                    drop(socket); // too long for a path
                return;
            }
            const std::optional<QString> path = pathIn(pending.left(end));
            if (!path || pending.size() > end + 1) {
                drop(socket);
                return;
            }
            socket->readAll();
            socket->write(&acceptedAnswer, 1);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT pathReceived(*path);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}
