// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "app/forms/confirm.h"
#include "app/forms/messages.h"
#include "app/forms/program.h"
#include "app/platform/launcher.h"

// Stand-ins for the platform services that would block (message boxes and questions) or end
// the test process (the program's end). Everything else in window tests is real.

struct ShownMessage
{
    QString text;
    forms::MsgIcon icon;
    QString caption;
};

class RecordingMessages : public forms::MessageService
{
public:
    explicit RecordingMessages(QList<ShownMessage>& log)
        : log_(log)
    { }
    void show(const QString& text, forms::MsgIcon icon, const QString& caption) override
    {
        log_.append({ text, icon, caption });
    }

private:
    QList<ShownMessage>& log_;
};

// Records each question and gives the answer the test has set: Yes when `answer` is true.
class RecordingConfirmation : public forms::ConfirmationService
{
public:
    RecordingConfirmation(QList<ShownMessage>& log, const bool& answer)
        : log_(log)
        , answer_(answer)
    { }
    bool confirm(const QString& text, const QString& caption) override
    {
        log_.append({ text, forms::MsgIcon::Question, caption });
        return answer_;
    }

private:
    QList<ShownMessage>& log_;
    const bool& answer_;
};

class RecordingProgram : public forms::ProgramService
{
public:
    RecordingProgram(bool previous, int& ends)
        : previous_(previous)
        , ends_(ends)
    { }
    bool previousInstance() override { return previous_; }
    void end() override { ++ends_; }

private:
    bool previous_;
    int& ends_;
};

// Records what would be handed to xdg-open.
class RecordingLauncher : public forms::LauncherService
{
public:
    explicit RecordingLauncher(QStringList& log)
        : log_(log)
    { }
    void open(const QString& target, const QString&) override { log_.append(target); }

private:
    QStringList& log_;
};
