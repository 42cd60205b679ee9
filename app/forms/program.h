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
    // Ends the program at once: no further handler runs.
    virtual void end() = 0;
};

// The running program's service: a lock file in the runtime folder, and _exit.
class ProcessProgramService : public ProgramService
{
public:
    bool previousInstance() override;
    [[noreturn]] void end() override;

private:
    std::unique_ptr<QLockFile> lock_;
    bool previous_ = false;
};

} // namespace forms
