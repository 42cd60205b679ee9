#pragma once

#include <memory>

namespace forms {

class MessageService;
class ProgramService;
class DriveTable;
class ScreenService;
class ClipboardService;
class ConfirmationService;
class TrashService;
class LauncherService;

// The platform services of the running program, one Linux implementation each. This is the
// program's only global state; tests put their own services in place of those that would
// block or reach outside.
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

    void setMessages(std::unique_ptr<MessageService> s);
    void setProgram(std::unique_ptr<ProgramService> s);
    void setDrives(std::unique_ptr<DriveTable> s);
    void setScreen(std::unique_ptr<ScreenService> s);
    void setClipboard(std::unique_ptr<ClipboardService> s);
    void setConfirmation(std::unique_ptr<ConfirmationService> s);

private:
    std::unique_ptr<MessageService> messages_;
    std::unique_ptr<ProgramService> program_;
    std::unique_ptr<DriveTable> drives_;
    std::unique_ptr<ScreenService> screen_;
    std::unique_ptr<ClipboardService> clipboard_;
    std::unique_ptr<ConfirmationService> confirmation_;
    std::unique_ptr<TrashService> trash_;
    std::unique_ptr<LauncherService> launcher_;
};

ServiceRegistry& services();

} // namespace forms
