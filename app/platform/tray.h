// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

namespace forms {

// What the tray icon shows: filled once at start-up, the same for every trip to the tray.
struct TrayIconRecord
{
    QIcon icon;
    QString tip;
};

// The desktop's system tray: one icon of the program's, shown while the main window is away.
class TrayService
{
public:
    using Activated = std::function<void(QSystemTrayIcon::ActivationReason)>;

    virtual ~TrayService() = default;
    // Whether the desktop offers a tray now (stock GNOME has none).
    virtual bool isAvailable() const = 0;
    // Shows the icon; `onActivated` hears of every press on it. A second add keeps one icon.
    virtual void add(const TrayIconRecord& record, Activated onActivated) = 0;
    // Takes the icon away; harmless when none is shown.
    virtual void remove() = 0;
    virtual bool isShown() const = 0;
};

// The tray through QSystemTrayIcon: a StatusNotifierItem where a watcher runs, an XEmbed tray
// icon on X11 otherwise.
class SystemTray : public TrayService
{
public:
    SystemTray() = default;
    ~SystemTray() override;
    SystemTray(const SystemTray&) = delete;
    SystemTray& operator=(const SystemTray&) = delete;

    bool isAvailable() const override;
    void add(const TrayIconRecord& record, Activated onActivated) override;
    void remove() override;
    bool isShown() const override;

private:
    // Owned by the application object, so it never outlives the platform it was made on.
    QPointer<QSystemTrayIcon> icon_;
    Activated onActivated_;
};

} // namespace forms
