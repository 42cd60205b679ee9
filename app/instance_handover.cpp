// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/instance_handover.h"

#include "app/forms/native_name.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qsizetype maxMessage = PATH_MAX; // a path's bytes and the NUL
constexpr int senderTimeoutMs = 2000; // a sender that says nothing is dropped after this
constexpr char acceptedAnswer = 'y';

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), qt_error_string(errno));
}

// The socket's address; nullopt when the path does not fit one.
std::optional<sockaddr_un> addressOf(const QByteArray& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

// Only a process of this user may hand over a path.
bool fromThisUser(int socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
        && peer.uid == ::geteuid();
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

// Waits until `socket` is ready for `events` or the deadline has passed.
bool waitFor(int socket, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry { socket, events, 0 };
        const int ready = ::poll(&entry, 1, static_cast<int>(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool sendOver(int socket, const QString& path, const QDeadlineTimer& deadline)
{
    const QByteArray message = forms::nativePath(path) + '\0';
    for (qsizetype sent = 0; sent < message.size();) {
        if (!waitFor(socket, POLLOUT, deadline))
            return false;
        const ssize_t n = ::send(
            socket, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        sent += std::max<ssize_t>(n, 0);
    }
    char answer = 0;
    for (;;) {
        if (!waitFor(socket, POLLIN, deadline))
            return false;
        const ssize_t n = ::recv(socket, &answer, 1, 0);
        if (n == 1)
            return answer == acceptedAnswer;
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            return false;
    }
}

// One sender: what it has sent so far, dropped without an answer when it is not a message
// the server takes, or when it says nothing in time.
class Sender : public QObject
{
public:
    Sender(int socket, QObject* parent, std::function<void(const QString&)> take)
        : QObject(parent)
        , socket_(socket)
        , take_(std::move(take))
        , notifier_(socket, QSocketNotifier::Read, this)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &Sender::read);
        QTimer::singleShot(senderTimeoutMs, this, &Sender::drop);
    }
    ~Sender() override { close(); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

private:
    void read()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
            if (n > 0) {
                pending_.append(buffer, n);
                if (pending_.size() > maxMessage + 1)
                    break; // enough to tell
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            drop(); // closed, or failed, before the message ended
            return;
        }
        const qsizetype end = pending_.indexOf('\0');
        if (end < 0) {
            if (pending_.size() > maxMessage)
                drop(); // too long for a path
            return;
        }
        const std::optional<QString> path = pathIn(pending_.left(end));
        if (!path || pending_.size() > end + 1) {
            drop();
            return;
        }
        (void)::send(socket_, &acceptedAnswer, 1, MSG_NOSIGNAL);
        close();
        take_(*path);
        deleteLater();
    }
    void drop()
    {
        close();
        deleteLater();
    }
    void close()
    {
        if (socket_ < 0)
            return;
        notifier_.setEnabled(false);
        ::close(std::exchange(socket_, -1));
    }

    int socket_;
    std::function<void(const QString&)> take_;
    QSocketNotifier notifier_;
    QByteArray pending_;
};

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
    const std::optional<sockaddr_un> address
        = addressOf(forms::nativePath(handoverSocketPath(folder)));
    if (!address)
        return false;
    for (;;) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return false;
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            const bool taken = sendOver(socket, path, deadline);
            ::close(socket);
            return taken;
        }
        ::close(socket);
        if (deadline.remainingTime() < retryMs)
            return false;
        QThread::msleep(retryMs);
    }
}

HandoverServer::HandoverServer(QObject* parent)
    : QObject(parent)
{ }

HandoverServer::~HandoverServer()
{
    if (socket_ < 0)
        return;
    ::close(socket_);
    ::unlink(forms::nativePath(socketPath_).constData());
}

namespace {

// Only the user can enter the folder: a real folder of the user's with no rights for others.
bool usersAlone(const QByteArray& folder)
{
    struct stat info
    { };
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Binds `socket` to `address`, in place of a socket file an ended copy of the same process
// number left there.
bool bindTo(int socket, const sockaddr_un& address)
{
    const auto bind = [&] {
        return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    if (bind())
        return true;
    if (errno != EADDRINUSE)
        return false;
    ::unlink(address.sun_path);
    return bind();
}

} // namespace

bool HandoverServer::listen(const QString& folder)
{
    const QString path = handoverSocketPath(folder);
    const QString where = QFileInfo(path).path();
    const QByteArray whereNative = forms::nativePath(where);
    // The folder is made only when it is not there (it is the lock's, usually).
    const bool alone = usersAlone(whereNative) || (QDir().mkpath(where) && usersAlone(whereNative));
    // The socket file is made for the user alone (mode 0700) where only the user can reach it,
    // then moved into place, so it is never reachable before: beside it when its folder is
    // the user's alone (the runtime folder is), else in a folder of its own. The lock holder
    // alone gets here, so a socket file already there is an ended copy's: replaced.
    const QByteArray target = forms::nativePath(path);
    QByteArray staging;
    QByteArray inside;
    if (alone) {
        inside = target + '.' + QByteArray::number(::getpid());
    } else {
        staging = target + ".XXXXXX";
        if (!::mkdtemp(staging.data())) {
            error_ = systemError("mkdtemp");
            return false;
        }
        inside = staging + "/s";
    }
    const std::optional<sockaddr_un> address = addressOf(inside);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool ok = address && socket >= 0;
    if (!address)
        error_ = QStringLiteral("The socket's path is too long");
    else if (socket < 0)
        error_ = systemError("socket");
    else if (!(ok = bindTo(socket, *address)))
        error_ = systemError("bind");
    else if (!(ok = ::chmod(inside.constData(), 0700) == 0 && ::listen(socket, 50) == 0
                     && ::rename(inside.constData(), target.constData()) == 0))
        error_ = systemError("listen");
    if (!ok)
        ::unlink(inside.constData());
    if (!staging.isEmpty())
        ::rmdir(staging.constData());
    if (!ok) {
        if (socket >= 0)
            ::close(socket);
        return false;
    }
    socket_ = socket;
    socketPath_ = path;
    auto* notifier = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &HandoverServer::accept);
    return true;
}

void HandoverServer::accept()
{
    for (;;) {
        const int socket = ::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!fromThisUser(socket)) {
            ::close(socket);
            continue;
        }
        new Sender(socket, this, [this](const QString& path) { received(path); });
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
