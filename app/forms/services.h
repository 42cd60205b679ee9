#pragma once

#include <memory>

namespace forms {

class MessageService;
class ProgramService;
class DriveTable;
class ScreenService;
class ClipboardService;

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

    void setMessages(std::unique_ptr<MessageService> s);
    void setProgram(std::unique_ptr<ProgramService> s);
    void setDrives(std::unique_ptr<DriveTable> s);
    void setScreen(std::unique_ptr<ScreenService> s);
    void setClipboard(std::unique_ptr<ClipboardService> s);

private:
    std::unique_ptr<MessageService> messages_;
    std::unique_ptr<ProgramService> program_;
    std::unique_ptr<DriveTable> drives_;
    std::unique_ptr<ScreenService> screen_;
    std::unique_ptr<ClipboardService> clipboard_;
};

ServiceRegistry& services();

} // namespace forms
