// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/platform/tray.h"

#include <QCoreApplication>

namespace forms {

// Keeps one tray icon, created by the first add and afterwards only updated, shown or hidden. Its
// single connection passes each press to the callback that the latest add stored.
SystemTray::~SystemTray()
{
    delete icon_; // it calls back into this service
}

bool SystemTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTray::add(const TrayIconRecord& record, Activated onActivated)
{
    // Stored even when the icon exists: the connected lambda reads this member at each press, so
    // nothing is reconnected.
    onActivated_ = std::move(onActivated);
    if (!icon_) {
        icon_ = new QSystemTrayIcon(QCoreApplication::instance());
        QObject::connect(icon_, &QSystemTrayIcon::activated, icon_,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (onActivated_)
                    onActivated_(reason);
            });
    }
    icon_->setIcon(record.icon);
    icon_->setToolTip(record.tip);
    icon_->show();
}

void SystemTray::remove()
{
    if (icon_)
        icon_->hide();
}

bool SystemTray::isShown() const
{
    return icon_ && icon_->isVisible();
}

} // namespace forms
