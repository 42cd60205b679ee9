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
    Form1& start(bool previousInstance = false);
    // Writes a real picture file of the given size into the working folder.
    QString writePicture(const QString& name, QSize size, const char* format = nullptr);

    TestHome home;
    QTemporaryDir work;
    QList<ShownMessage> messages;
    int ends = 0;

private:
    QString oldCurrent_;
    // Declared after what they record into and before the window, so they are put back
    // after the window has gone and before the records go.
    forms::ScopedService<forms::MessageService> messages_;
    std::optional<forms::ScopedService<forms::DriveTable>> drives_;
    std::optional<forms::ScopedService<forms::ScreenService>> screen_;
    std::optional<forms::ScopedService<forms::ProgramService>> program_;

public:
    std::unique_ptr<Form1> window;
};
