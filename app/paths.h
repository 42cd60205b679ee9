// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

// A file's path in a folder: the folder, a "/" unless it already ends with one (the root
// does), then the name.
inline QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}
