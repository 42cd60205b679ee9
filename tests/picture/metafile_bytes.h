// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Little-endian fields and EMF records, for the tests that write metafiles, and how they play.

#include "app/picture/metafile_helper/metafile_player.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTest>
#include <QtEndian>
#include <optional>
#include <stdexcept>
#include <vector>

namespace metafile_bytes {

using Words = std::vector<qint64>;

inline void put32(QByteArray& out, qint64 value)
{
    out.append(4, '\0');
    qToLittleEndian(quint32(value), out.data() + out.size() - 4);
}

inline void put16(QByteArray& out, qint64 value)
{
    out.append(2, '\0');
    qToLittleEndian(quint16(value), out.data() + out.size() - 2);
}

inline QByteArray dwords(const Words& values)
{
    QByteArray out;
    for (const qint64 v : values)
        put32(out, v);
    return out;
}

// One EMF record of 32-bit fields, with extra bytes after them.
inline QByteArray emr(quint32 type, const Words& fields, const QByteArray& extra = {})
{
    QByteArray out;
    put32(out, type);
    put32(out, 8 + qint64(fields.size()) * 4 + extra.size());
    return out + dwords(fields) + extra;
}

// An EMF of `records` whose frame is 100 x 100 pixels of a 96 dpi reference device.
inline QByteArray emf(const QByteArray& records)
{
    const QByteArray end = emr(14, { 0, 16, 20 });
    QByteArray out;
    put32(out, 1);
    put32(out, 108);
    out += dwords({ 0, 0, 99, 99, 0, 0, 2646, 2646, 0x464D4520, 0x10000 });
    put32(out, 108 + records.size() + end.size());
    put32(out, 3);
    put16(out, 16); // handles
    put16(out, 0);
    out += dwords({ 0, 0, 0, 1920, 1080, 508, 286, 0, 0, 0, 508000, 285750 });
    return out + records + end;
}

inline QImage play(const QByteArray& file, QSize size = QSize(100, 100))
{
    return metafile_helper::playMetafile(
        std::string_view(file.constData(), std::size_t(file.size())), size);
}

// The file played, or nothing when the player refuses it.
inline std::optional<QImage> playOrRefuse(const QByteArray& file)
{
    try {
        return play(file);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// Colours equal but for the edge of a pixel: the test frame is 100.006 pixels wide.
inline bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8
        && std::abs(qBlue(a) - qBlue(b)) < 8;
}

// Checks that the pixel `at` of `image` is near `color`, naming both when it is not.
inline void expectPixel(const QImage& image, QPoint at, const QColor& color)
{
    QVERIFY2(near(image.pixel(at), color.rgb()),
        qPrintable(QColor(image.pixel(at)).name() + QLatin1String(" for ") + color.name()));
}

// Whether any pixel in `area` is darker than mid grey.
inline bool inked(const QImage& image, QRect area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace metafile_bytes
