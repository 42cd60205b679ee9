// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/memory_budget.h"

#include <memory>
#include <utility>

namespace forms {

class MessageService;
class ProgramService;
class DriveTable;
class ScreenService;
class ClipboardService;
class ConfirmationService;
class TrashService;
class LauncherService;
class TrayService;
class WallpaperService;

// The platform services of the running program, one Linux implementation each. This is the
// program's only global state; tests put their own services in place of those that would
// block or reach outside, each for the length of a ScopedService.
class ServiceRegistry
{
public:
    ServiceRegistry();
    ~ServiceRegistry();

    MessageService& messages() { return *messages_; }
    ProgramService& program() { return *program_; }
    DriveTable& drives() { return *drives_; }
    ScreenService& screen() { return *screen_; }
    ClipboardService& clipboard() { return *clipboard_; }
    ConfirmationService& confirmation() { return *confirmation_; }
    TrashService& trash() { return *trash_; }
    LauncherService& launcher() { return *launcher_; }
    TrayService& tray() { return *tray_; }
    WallpaperService& wallpaper() { return *wallpaper_; }
    // The one budget of the program's decodes in flight (a handle: copies share it).
    const MemoryBudget& memory() const { return memory_; }

    // For the rest of the run (a benchmark's own services).
    void setMessages(std::unique_ptr<MessageService> s);
    void setProgram(std::unique_ptr<ProgramService> s);
    void setDrives(std::unique_ptr<DriveTable> s);
    void setScreen(std::unique_ptr<ScreenService> s);
    void setClipboard(std::unique_ptr<ClipboardService> s);
    void setConfirmation(std::unique_ptr<ConfirmationService> s);

    // Each puts its service in place and gives back the one it replaced.
    std::unique_ptr<MessageService> exchange(std::unique_ptr<MessageService> s);
    std::unique_ptr<ProgramService> exchange(std::unique_ptr<ProgramService> s);
    std::unique_ptr<DriveTable> exchange(std::unique_ptr<DriveTable> s);
    std::unique_ptr<ScreenService> exchange(std::unique_ptr<ScreenService> s);
    std::unique_ptr<ClipboardService> exchange(std::unique_ptr<ClipboardService> s);
    std::unique_ptr<ConfirmationService> exchange(std::unique_ptr<ConfirmationService> s);
    std::unique_ptr<TrayService> exchange(std::unique_ptr<TrayService> s);
    std::unique_ptr<WallpaperService> exchange(std::unique_ptr<WallpaperService> s);
    std::unique_ptr<LauncherService> exchange(std::unique_ptr<LauncherService> s);

private:
    MemoryBudget memory_; // first: the services below may hold it
    std::unique_ptr<MessageService> messages_;
    std::unique_ptr<ProgramService> program_;
    std::unique_ptr<DriveTable> drives_;
    std::unique_ptr<ScreenService> screen_;
    std::unique_ptr<ClipboardService> clipboard_;
    std::unique_ptr<ConfirmationService> confirmation_;
    std::unique_ptr<TrashService> trash_;
    std::unique_ptr<LauncherService> launcher_;
    std::unique_ptr<TrayService> tray_;
    std::unique_ptr<WallpaperService> wallpaper_;
};

ServiceRegistry& services();

// Puts a service in place of the one of its kind for as long as it lives, then puts back the
// one that was there, so nothing installed for a test outlives it.
template <typename Service> class ScopedService
{
public:
    explicit ScopedService(std::unique_ptr<Service> service)
        : previous_(services().exchange(std::move(service)))
    { }
    ~ScopedService() { services().exchange(std::move(previous_)); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    std::unique_ptr<Service> previous_;
};

} // namespace forms
