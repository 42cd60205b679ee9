// SPDX-License-Identifier: GPL-2.0-or-later
#include "fileops/picfolder.h"

#include "app/paths.h"

#include <QDir>

// Builds the store's paths and texts in layers: completionCaption calls categoryFolder, which
// joins picFolder and categoryName. Nothing here touches the disk, so a returned folder need not
// exist.
QString picFolder()
{
    return joinPath(QDir::homePath(), "PicFolder");
}

QString categoryName(PicCategory category)
{
    switch (category) {
    case PicCategory::Temp:
        return "Temp";
    case PicCategory::HomePage:
        return "HomePage";
    case PicCategory::ForWork:
        return "For Work";
    case PicCategory::Personal:
        return "Personal";
    case PicCategory::FutureUse:
        return "Future Use";
    }
    // Reached only by a value outside the enumerators above.
    return {};
}

QString categoryFolder(PicCategory category)
{
    return picFolder() + '/' + categoryName(category);
}

QString completionCaption(PicCategory category)
{
    return "Copy --> " + categoryFolder(category);
}
