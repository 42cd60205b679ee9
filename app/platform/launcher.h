// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

namespace forms {

// Hands a file, a folder or an address to the desktop, which opens it in its associated
// program, file manager or browser. Started and not waited for; what the desktop makes of it
// is not looked at.
class LauncherService
{
public:
    virtual ~LauncherService() = default;
    virtual void open(const QString& path, const QString& workingFolder) = 0;
};

// xdg-open, started detached with the path or address as its one argument (never through a
// shell) and the given working folder. A missing xdg-open, or one that fails, is reported
// nowhere.
class XdgOpenLauncher : public LauncherService
{
public:
    void open(const QString& path, const QString& workingFolder) override;
};

} // namespace forms
