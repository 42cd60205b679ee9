#include "app/forms/files.h"

#include "app/forms/error.h"

#include <QFileInfo>
#include <limits>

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

} // namespace forms
