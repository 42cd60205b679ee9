#include "app/forms/services.h"

#include "app/forms/clipboard.h"
#include "app/forms/confirm.h"
#include "app/forms/drives.h"
#include "app/forms/launcher.h"
#include "app/forms/messages.h"
#include "app/forms/program.h"
#include "app/forms/screen.h"
#include "app/forms/trash.h"

namespace forms {

ServiceRegistry::ServiceRegistry()
    : messages_(std::make_unique<DialogMessageService>())
    , program_(std::make_unique<ProcessProgramService>())
    , drives_(std::make_unique<DriveTable>())
    , screen_(std::make_unique<DesktopScreenService>())
    , clipboard_(std::make_unique<DesktopClipboard>())
    , confirmation_(std::make_unique<DialogConfirmation>())
    , trash_(std::make_unique<FreedesktopTrash>())
    , launcher_(std::make_unique<XdgOpenLauncher>())
{ }

ServiceRegistry::~ServiceRegistry() = default;

void ServiceRegistry::setMessages(std::unique_ptr<MessageService> s)
{
    messages_ = std::move(s);
}
void ServiceRegistry::setProgram(std::unique_ptr<ProgramService> s)
{
    program_ = std::move(s);
}
void ServiceRegistry::setDrives(std::unique_ptr<DriveTable> s)
{
    drives_ = std::move(s);
}
void ServiceRegistry::setScreen(std::unique_ptr<ScreenService> s)
{
    screen_ = std::move(s);
}
void ServiceRegistry::setClipboard(std::unique_ptr<ClipboardService> s)
{
    clipboard_ = std::move(s);
}
void ServiceRegistry::setConfirmation(std::unique_ptr<ConfirmationService> s)
{
    confirmation_ = std::move(s);
}

ServiceRegistry& services()
{
    static ServiceRegistry registry;
    return registry;
}

} // namespace forms
