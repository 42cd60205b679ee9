#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// Handing a FILE or FOLDER from a new start to the copy that is running already, through a
// local socket in the runtime folder ($XDG_RUNTIME_DIR) that only the user can reach. A
// message is the path's bytes and a NUL; the running copy answers one byte once it has taken
// the path. It takes only an absolute path of something that exists, from a process of the
// same user; anything else is dropped without an answer.

// Where the running copy listens.
QString handoverSocketPath();

// Hands `path` (absolute) to the running copy; true once that copy has taken it. False when
// no copy listens, or it refuses or does not answer within `timeoutMs`.
bool handOverPath(const QString& path, int timeoutMs = 5000);

// The running copy's end of the socket.
class HandoverServer : public QObject
{
    Q_OBJECT
public:
    explicit HandoverServer(QObject* parent = nullptr);
    ~HandoverServer() override;

    // Starts listening, replacing a socket file that an ended copy left behind. Only the copy
    // holding the instance lock may call it. False when the socket cannot be made.
    bool listen();
    QString errorString() const { return server_.errorString(); }

Q_SIGNALS:
    // A path handed over by a later start, absolute and existing when it came.
    void pathReceived(const QString& path);

private:
    void accept();

    QLocalServer server_;
};
