// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/services.h"

#include "app/forms/clipboard.h"
#include "app/forms/confirm.h"
#include "app/forms/drives.h"
#include "app/forms/messages.h"
#include "app/forms/program.h"
#include "app/forms/screen.h"
#include "app/platform/launcher.h"
#include "app/platform/trash.h"
#include "app/platform/tray.h"
#include "app/platform/wallpaper_setter.h"

#include <utility>

namespace forms {

// Builds one implementation of each platform service and lets callers swap most of them while the
// program runs. The exchange overloads are picked by the pointer's type; each moves the new
// service in and returns the old one, which ScopedService keeps to put back later. The set
// functions go through the same overloads but drop the result, which destroys the old service at
// once. The wallpaper service is given memory_, which is ready by then because members are
// initialised in declaration order and it is declared first.
ServiceRegistry::ServiceRegistry()
    : messages_(std::make_unique<DialogMessageService>())
    , program_(std::make_unique<ProcessProgramService>())
    , drives_(std::make_unique<DriveTable>())
    , screen_(std::make_unique<DesktopScreenService>())
    , clipboard_(std::make_unique<DesktopClipboard>())
    , confirmation_(std::make_unique<DialogConfirmation>())
    , trash_(std::make_unique<FreedesktopTrash>())
    , launcher_(std::make_unique<XdgOpenLauncher>())
    , tray_(std::make_unique<SystemTray>())
    , wallpaper_(std::make_unique<DesktopWallpaper>(memory_))
{ }

// Defaulted here rather than in the header, which only forward-declares the services: unique_ptr
// needs the complete type to delete one.
ServiceRegistry::~ServiceRegistry() = default;

// A reference got earlier from messages() still points to the old service, so it stays valid only
// while the caller keeps the returned pointer.
std::unique_ptr<MessageService> ServiceRegistry::exchange(std::unique_ptr<MessageService> s)
{
    return std::exchange(messages_, std::move(s));
}
std::unique_ptr<ProgramService> ServiceRegistry::exchange(std::unique_ptr<ProgramService> s)
{
    return std::exchange(program_, std::move(s));
}
std::unique_ptr<DriveTable> ServiceRegistry::exchange(std::unique_ptr<DriveTable> s)
{
    return std::exchange(drives_, std::move(s));
}
std::unique_ptr<ScreenService> ServiceRegistry::exchange(std::unique_ptr<ScreenService> s)
{
    return std::exchange(screen_, std::move(s));
}
std::unique_ptr<ClipboardService> ServiceRegistry::exchange(std::unique_ptr<ClipboardService> s)
{
    return std::exchange(clipboard_, std::move(s));
}
std::unique_ptr<ConfirmationService> ServiceRegistry::exchange(
    std::unique_ptr<ConfirmationService> s)
{
    return std::exchange(confirmation_, std::move(s));
}
std::unique_ptr<TrayService> ServiceRegistry::exchange(std::unique_ptr<TrayService> s)
{
    return std::exchange(tray_, std::move(s));
}
std::unique_ptr<WallpaperService> ServiceRegistry::exchange(std::unique_ptr<WallpaperService> s)
{
    return std::exchange(wallpaper_, std::move(s));
}
std::unique_ptr<LauncherService> ServiceRegistry::exchange(std::unique_ptr<LauncherService> s)
{
    return std::exchange(launcher_, std::move(s));
}

void ServiceRegistry::setMessages(std::unique_ptr<MessageService> s)
{
    exchange(std::move(s));
}
void ServiceRegistry::setProgram(std::unique_ptr<ProgramService> s)
{
    exchange(std::move(s));
}
void ServiceRegistry::setDrives(std::unique_ptr<DriveTable> s)
{
    exchange(std::move(s));
}
void ServiceRegistry::setScreen(std::unique_ptr<ScreenService> s)
{
    exchange(std::move(s));
}
void ServiceRegistry::setClipboard(std::unique_ptr<ClipboardService> s)
{
    exchange(std::move(s));
}
void ServiceRegistry::setConfirmation(std::unique_ptr<ConfirmationService> s)
{
    exchange(std::move(s));
}

ServiceRegistry& services()
{
    // A local static: built on the first call, shared by every later one, and destroyed at normal
    // program exit.
    static ServiceRegistry registry;
    return registry;
}

} // namespace forms
