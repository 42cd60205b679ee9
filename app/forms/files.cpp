#include "app/forms/files.h"

#include "app/forms/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>
#include <sys/stat.h>

namespace forms {

qint32 fileLength(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw Error("File not found");
    if (info.size() > std::numeric_limits<qint32>::max())
        throw Error("Overflow");
    return static_cast<qint32>(info.size());
}

QDateTime fileDateTime(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Error("File not found");
    return info.lastModified();
}

void copyFile(const QString& source, const QString& target)
{
    const QFileInfo from(source), to(target);
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        throw Error("Permission denied");
    QFile in(source);
    if (!from.isFile() || !in.open(QIODevice::ReadOnly))
        throw Error("File not found");
    // Read-only by its mode, whoever asks: root may write anything, the copy still refuses.
    struct stat mode
    { };
    if (to.exists() && ::stat(QFile::encodeName(target).constData(), &mode) == 0
        && (mode.st_mode & S_IWUSR) == 0)
        throw Error("Permission denied");
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw Error("Permission denied");
    char buffer[1 << 16];
    for (qint64 n; (n = in.read(buffer, sizeof buffer)) > 0;) {
        if (out.write(buffer, n) != n)
            break;
    }
    if (in.error() != QFile::NoError || !out.commit())
        throw Error("Disk full"); // the target keeps its old content
}

void makeFolder(const QString& path)
{
    if (QFileInfo::exists(path) || !QDir().mkdir(path))
        throw Error("Path/File access error");
}

} // namespace forms
