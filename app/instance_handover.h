// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Handing a FILE or FOLDER from a new start to the copy that is running already, through a
// local socket beside the instance lock (in the runtime folder, $XDG_RUNTIME_DIR) that only
// the user can reach. A message is the path's bytes and a NUL, or a NUL alone, which asks the
// running copy to come to the front; the running copy answers one byte once it has taken it.
// It takes only an absolute path of something that exists, from a process of the same user;
// anything else is dropped without an answer.

// The session's runtime folder, where the lock is when nothing stands in its way.
QString runtimeFolder();

// Where the running copy listens.
QString handoverSocketPath(const QString& folder = runtimeFolder());

// Hands `path` (absolute; empty to bring the running copy to the front) to the running copy;
// true once that copy has taken it. A copy that does not listen yet (it has just taken the
// lock) is tried again until `timeoutMs` has passed. False when no copy takes it by then.
bool handOverPath(
    const QString& path, int timeoutMs = 5000, const QString& folder = runtimeFolder());

// The running copy's end of the socket.
class HandoverServer : public QObject
{
    Q_OBJECT
public:
    explicit HandoverServer(QObject* parent = nullptr);
    ~HandoverServer() override;

    // Starts listening, replacing a socket file that an ended copy left behind. Only the copy
    // holding the instance lock may call it. False when the socket cannot be made. What comes
    // is kept until deliver() is called.
    bool listen(const QString& folder = runtimeFolder());
    // From now on, what came and what comes is signalled, in the order it came.
    void deliver();
    QString errorString() const { return error_; }

Q_SIGNALS:
    // A path handed over by a later start, absolute and existing when it came.
    void pathReceived(const QString& path);
    // A later start without a path.
    void frontRequested();

private:
    void accept();
    void received(const QString& path);

    // A plain socket of the system's (no network library is loaded at start for it).
    int socket_ = -1;
    QString socketPath_;
    QString error_;
    bool delivering_ = false;
    QStringList kept_; // empty entries ask for the front
};
