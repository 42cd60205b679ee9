#pragma once

#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <memory>

#include "app/Form1.h"
#include "tests/support/fake_services.h"
#include "tests/support/testhome.h"

// What a window test needs: a private home, a working folder of its own, the recording
// services, and the main window created on demand (creating it runs start-up).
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
    QList<ShownMessage> questions; // asked through the confirmation service
    bool answerYes = false; // the answer they get
    int ends = 0;
    std::unique_ptr<Form1> window;

private:
    QString oldCurrent_;
};
