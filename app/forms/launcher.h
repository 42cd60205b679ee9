#pragma once

#include <QString>

namespace forms {

// Hands an address, a file or a folder to the desktop, which opens it in the program that
// handles it. Started and not waited for; what the desktop makes of it is not looked at.
class Launcher
{
public:
    virtual ~Launcher() = default;
    virtual void open(const QString& target) = 0;
};

// xdg-open, started detached with the target as its one argument (never through a shell), in
// the program's folder. A missing xdg-open is reported nowhere.
class XdgOpenLauncher : public Launcher
{
public:
    void open(const QString& target) override;
};

} // namespace forms
