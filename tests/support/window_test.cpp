#include "tests/support/window_test.h"

#include "app/settings/Registry.h"

#include <QImage>
#include <QPainter>

WindowTest::WindowTest()
    : oldCurrent_(QDir::currentPath())
    , messages_(std::make_unique<RecordingMessages>(messages))
{
    QDir::setCurrent(work.path());
    // A drive table of its own: the working folders it keeps end with the test.
    drives_.emplace(std::make_unique<forms::DriveTable>());
    screen_.emplace(std::make_unique<forms::FixedScreenService>(QSize(800, 600)));
}

WindowTest::~WindowTest()
{
    window.reset();
    QDir::setCurrent(oldCurrent_);
}

void WindowTest::useMountTable(const QString& mountTable)
{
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

Form1& WindowTest::start(bool previousInstance)
{
    program_.emplace(std::make_unique<RecordingProgram>(previousInstance, ends));
    window = std::make_unique<Form1>();
    return *window;
}

QString WindowTest::writePicture(const QString& name, QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 120, 200));
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::yellow);
    painter.end();
    const QString path = work.filePath(name);
    image.save(path, format);
    return path;
}
