// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QLockFile>
#include <memory>
#include <utility>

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

// A lock file made as QLockFile makes one (the same lines, the same locks on it), which every
// QLockFile then reads and judges as its own, without QLockFile's wait for the file to reach the
// disk: a file that a power cut left empty or garbled is taken over anyway. Removed when the
// object goes.
class InstanceLockFile
{
public:
    // Null when the file cannot be made so, one being there already included.
    static std::unique_ptr<InstanceLockFile> make(const QString& path);
    ~InstanceLockFile();
    InstanceLockFile(const InstanceLockFile&) = delete;
    InstanceLockFile& operator=(const InstanceLockFile&) = delete;

private:
    InstanceLockFile(QByteArray path, int fd)
        : path_(std::move(path))
        , fd_(fd)
    { }
    QByteArray path_;
    int fd_;
};

// The running program's service: a lock file in the runtime folder, and _exit.
class ProcessProgramService : public ProgramService
{
public:
    bool previousInstance() override;
    QString instanceFolder() const override { return folder_; }
    [[noreturn]] void end() override;

private:
    std::unique_ptr<InstanceLockFile> made_; // the lock when no file stood in its place
    std::unique_ptr<QLockFile> lock_; // the lock when one did, taken over by QLockFile
    QString folder_;
    bool asked_ = false;
    bool previous_ = false;
};

} // namespace forms
