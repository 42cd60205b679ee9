// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QLockFile>
#include <memory>

namespace forms {

// The program as a whole: the previous-instance flag and the immediate end.
class ProgramService
{
public:
    virtual ~ProgramService() = default;
    // True when another copy of the program is running. The first call takes the instance
    // lock, which this copy then holds until it ends.
    virtual bool previousInstance() = 0;
    // The folder of the instance lock, where the running copy also takes a later start's
    // path; empty when there is none.
    virtual QString instanceFolder() const { return {}; }
    // Ends the program at once: no further handler runs.
    virtual void end() = 0;
};

// The running program's service: a lock file in the runtime folder, and _exit.
class ProcessProgramService : public ProgramService
{
public:
    bool previousInstance() override;
    QString instanceFolder() const override { return folder_; }
    [[noreturn]] void end() override;

    ProcessProgramService() = default;
    ~ProcessProgramService() override;
    ProcessProgramService(const ProcessProgramService&) = delete;
    ProcessProgramService& operator=(const ProcessProgramService&) = delete;

private:
    // Gives up the lock: the lock file goes.
    void unlock();

    int madeLock_ = -1; // the lock file this copy made, open and locked (the usual case)
    QString madeLockPath_;
    std::unique_ptr<QLockFile> lock_; // one QLockFile took over from an ended copy
    QString folder_;
    bool asked_ = false;
    bool previous_ = false;
};

} // namespace forms
