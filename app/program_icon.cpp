// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/program_icon.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QtEndian>
#include <optional>

namespace {

// Chooses for each request between a ready-made image and a nested QIcon made from the SVG. Size
// and pixmap requests pass through stored() first, and what it turns down goes to svg(), which
// creates the nested icon on first use and keeps it in svg_. paint() goes straight to svg(),
// because its target can have any size. The free functions below supply both sources and wrap the
// engine in a QIcon.
class ProgramIconEngine : public QIconEngine
{
public:
    ProgramIconEngine() = default;
    ProgramIconEngine(const ProgramIconEngine&) = default;
    ProgramIconEngine& operator=(const ProgramIconEngine&) = delete;
    ~ProgramIconEngine() override = default;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        svg().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A stored size is its own answer, so asking for it does not create the SVG icon.
        return stored(size, mode, state, 1) ? size : svg().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }
    QPixmap scaledPixmap(
        const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (stored(size, mode, state, scale))
            return QPixmap::fromImage(storedProgramIcon(size.width()));
        // The size counts device pixels, while QIcon::pixmap() takes a logical size and a ratio:
        // 64x64 at scale 2 becomes 32x32 at ratio 2.
        return svg().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {}; // as the SVG's own engine: no pixmaps of given sizes
    }
    QString key() const override { return QStringLiteral("lumora-program-icon"); }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    bool isNull() override { return false; }

private:
    static bool stored(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
    {
        return mode == QIcon::Normal && state == QIcon::Off && scale == 1
            && size.width() == size.height() && programIconStoredSizes().contains(size.width());
    }
    QIcon& svg()
    {
        if (!svg_)
            svg_ = svgProgramIcon();
        return *svg_;
    }

    std::optional<QIcon> svg_;
};

} // namespace

QIcon programIcon()
{
    // The QIcon takes ownership of the engine.
    return QIcon(new ProgramIconEngine);
}

QList<int> programIconStoredSizes()
{
    // The sizes the X11 platform sets a window's icon at.
    return { 16, 32, 64, 128 };
}

QImage storedProgramIcon(int side)
{
    if (!programIconStoredSizes().contains(side))
        return {};
    QFile file(QStringLiteral(":/icons/lumora-viewer-%1.argb32").arg(side));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The pixels, row by row, each a 32-bit little-endian premultiplied ARGB value.
    const QByteArray bytes = file.readAll();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // The loop below reads exactly this many bytes, 1024 for side 16; any other length gives a
    // null image.
    if (bytes.size() != qsizetype(side) * side * 4)
        return {};
    // Offsets are in bytes but the count is in pixels; each value is converted to the host's byte
    // order.
    for (int y = 0; y < side; ++y)
        qFromLittleEndian<quint32>(
            bytes.constData() + qsizetype(y) * side * 4, side, image.scanLine(y));
    return image;
}

QIcon svgProgramIcon()
{
    return QIcon(QStringLiteral(":/icons/lumora-viewer.svg"));
}
