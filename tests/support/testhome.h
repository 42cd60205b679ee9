// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QTemporaryDir>

// Points HOME and the XDG folders at a fresh temporary folder for as long as it lives, so a
// test never reads or writes the real user's settings, trash or lock file.
class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return dir_.path(); }
    QString configHome() const { return dir_.path() + "/.config"; }
    QString dataHome() const { return dir_.path() + "/.local/share"; }
    QString runtimeDir() const { return dir_.path() + "/runtime"; }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_;
};
