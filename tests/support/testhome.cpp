// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>

// Reads the old HOME before changing it, and makes the folders before the variables name them.
TestHome::TestHome()
    : oldHome_(qgetenv("HOME"))
{
    QDir().mkpath(configHome());
    QDir().mkpath(dataHome());
    QDir().mkpath(runtimeDir());
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", path().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toUtf8());
}

TestHome::~TestHome()
{
    qputenv("HOME", oldHome_);
}
