// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/instance_handover.h"

#include "app/forms/native_name.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <climits>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// The path a message carries (empty: the front only); nullopt when it is not the absolute path
// of something that exists.
std::optional<QString> pathIn(const QByteArray& message)
{
    struct stat status
    { };
    if (message.isEmpty())
        return QString();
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

bool sendOver(QLocalSocket& socket, const QString& path, const QDeadlineTimer& deadline)
{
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

} // namespace

QString runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString handoverSocketPath(const QString& folder)
{
    return folder + QStringLiteral("/lumora-viewer.socket");
}

bool handOverPath(const QString& path, int timeoutMs, const QString& folder)
{
    constexpr int retryMs = 100;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(handoverSocketPath(folder));
        if (socket.waitForConnected(remainingMs(deadline)))
            return sendOver(socket, path, deadline);
        if (deadline.remainingTime() < retryMs)
            return false;
        QThread::msleep(retryMs);
    }
}

HandoverServer::HandoverServer(QObject* parent)
    : QObject(parent)
{
    // The socket file is made for the user alone (mode 0700), before it is reachable.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &HandoverServer::accept);
}

HandoverServer::~HandoverServer() = default;

bool HandoverServer::listen(const QString& folder)
{
    const QString path = handoverSocketPath(folder);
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
            received(*path);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}

void HandoverServer::received(const QString& path)
{
    if (!delivering_) {
        kept_ << path;
        return;
    }
    if (path.isEmpty())
        Q_EMIT frontRequested();
    else
        Q_EMIT pathReceived(path);
}

void HandoverServer::deliver()
{
    delivering_ = true;
    for (const QString& path : std::exchange(kept_, {}))
        received(path);
}
