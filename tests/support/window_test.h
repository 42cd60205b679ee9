// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "app/Form1.h"
#include "app/forms/drives.h"
#include "app/forms/screen.h"
#include "app/forms/services.h"
#include "tests/support/fake_services.h"
#include "tests/support/testhome.h"

// Chooses the entry `name` in the window's file list and shows it, as a click does.
void showFile(Form1& window, const QString& name);

// What a window test needs: a private home, a working folder of its own, the recording
// services (installed for the test's length only), and the main window created on demand
// (creating it runs start-up).
class WindowTest
{
public:
    WindowTest();
    ~WindowTest();

    // Replaces the drive table with one read from `mountTable` (a file the test wrote).
    void useMountTable(const QString& mountTable);
    void setSetting(const QString& name, const QString& value);
    void setScreen(QSize pixels);
    // With `pathGiven`, as when a file or folder is given on the command line.
    Form1& start(bool previousInstance = false, bool pathGiven = false);
    // Writes a real picture file of the given size into the working folder.
    QString writePicture(const QString& name, QSize size, const char* format = nullptr);

    TestHome home;
    QTemporaryDir work;
    QList<ShownMessage> messages;
    QList<ShownMessage> questions; // asked through the confirmation service
    bool answerYes = false; // the answer they get
    int ends = 0;

private:
    QString oldCurrent_;
    // Declared after what they record into and before the window, so they are put back
    // after the window has gone and before the records go.
    forms::ScopedService<forms::MessageService> messages_;
    forms::ScopedService<forms::ConfirmationService> confirmation_;
    std::optional<forms::ScopedService<forms::DriveTable>> drives_;
    std::optional<forms::ScopedService<forms::ScreenService>> screen_;
    std::optional<forms::ScopedService<forms::ProgramService>> program_;

public:
    std::unique_ptr<Form1> window;
};
