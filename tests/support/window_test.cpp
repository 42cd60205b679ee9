// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/window_test.h"

#include "app/forms/file_list.h"
#include "app/settings/Registry.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// Sets up the surroundings a window test runs in: current folder, recording services, drive table
// and an 800 by 600 screen. Tests adjust these first, then start() builds the window on top of
// them.
WindowTest::WindowTest()
    : oldCurrent_(QDir::currentPath())
    , messages_(std::make_unique<RecordingMessages>(messages))
    , confirmation_(std::make_unique<RecordingConfirmation>(questions, answerYes))
{
    QDir::setCurrent(work.path());
    // A drive table of its own: the working folders it keeps end with the test.
    drives_.emplace(std::make_unique<forms::DriveTable>());
    screen_.emplace(std::make_unique<forms::FixedScreenService>(QSize(800, 600)));
}

WindowTest::~WindowTest()
{
    // The window goes while its services and working folder are still in place.
    window.reset();
    QDir::setCurrent(oldCurrent_);
}

void WindowTest::useMountTable(const QString& mountTable)
{
    // emplace ends the old override before installing the new one, so the two never nest.
    drives_.emplace(std::make_unique<forms::DriveTable>(mountTable));
}

void WindowTest::setSetting(const QString& name, const QString& value)
{
    Registry::WriteRegString(Registry::HKEY_CURRENT_USER, Registry::settingsKey, name, value);
}

void WindowTest::setScreen(QSize pixels)
{
    screen_.emplace(std::make_unique<forms::FixedScreenService>(pixels));
}

Form1& WindowTest::start(bool previousInstance, bool pathGiven)
{
    // Installed before the window, whose constructor already runs start-up.
    program_.emplace(std::make_unique<RecordingProgram>(previousInstance, ends));
    window = std::make_unique<Form1>(pathGiven);
    return *window;
}

QString WindowTest::writePicture(const QString& name, QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 120, 200));
    // A quarter in one corner shows which way up the picture is: 800x600 gets 400x300 of yellow,
    // top left.
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::yellow);
    painter.end();
    QString path = work.filePath(name);
    // With a null format, Qt picks one from the suffix of `name`.
    image.save(path, format);
    return path;
}

void showFile(Form1& w, const QString& name)
{
    for (int row = 0; row < w.File1->count(); ++row) {
        if (w.File1->entry(row) == name) {
            w.File1->setCurrentIndex(w.File1->model()->index(row, 0));
            w.File1_Click();
            return;
        }
    }
    // QFAIL returns from this function only; the calling test runs on, marked as failed.
    QFAIL(qPrintable("no entry " + name));
}
