#include "app/forms/program.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <unistd.h>

namespace forms {

bool ProcessProgramService::previousInstance()
{
    if (!lock_) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QDir().mkpath(dir);
        lock_ = std::make_unique<QLockFile>(dir + "/lumora-viewer.lock");
        // Held for the whole run: never stale by age. A lock whose holder has died is still
        // taken over at once.
        lock_->setStaleLockTime(0);
        previous_ = !lock_->tryLock(0);
    }
    return previous_;
}

void ProcessProgramService::end()
{
    if (lock_ && !previous_)
        lock_->unlock();
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace forms
