// SPDX-License-Identifier: GPL-2.0-or-later
// Metafiles to measure with. `lumora-bench make-emf OUT.emf LINES [WIDTH HEIGHT]` writes an EMF
// (800x600 unless told) of LINES two-point lines (36 bytes each: 400,000 make 14 MB);
// `lumora-bench make-wmf OUT.wmf SIDE` writes a WMF of a few records whose header claims SIDE x
// SIDE pixels at 96 dpi; `lumora-bench make-wmf-shapes OUT.wmf SHAPES` an 800x600 WMF of SHAPES
// rectangles, ellipses and polygons, each with a pen and a brush of its own.
#include <QFile>
#include <QTextStream>
#include <QtEndian>

namespace {

void putU16(QByteArray& out, quint16 value)
{
    out.append(2, '\0');
    qToLittleEndian(value, out.data() + out.size() - 2);
}

void putU32(QByteArray& out, quint32 value)
{
    out.append(4, '\0');
    qToLittleEndian(value, out.data() + out.size() - 4);
}

void putRect(QByteArray& out, int left, int top, int right, int bottom)
{
    for (const int v : { left, top, right, bottom })
        putU32(out, quint32(v));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    QTextStream(stderr) << path << ": " << file.errorString() << '\n';
    return false;
}

QByteArray emfOfLines(int lines, int width, int height)
{
    QByteArray records;
    quint32 seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(range));
    };
    // 16-bit points reach 32767: a larger picture's lines go in 32-bit POLYLINE records.
    const bool small = width <= 32767 && height <= 32767;
    for (int i = 0; i < lines; ++i) {
        const int x1 = next(width), y1 = next(height), x2 = next(width), y2 = next(height);
        putU32(records, small ? 87 : 4); // EMR_POLYLINE16, EMR_POLYLINE
        putU32(records, small ? 36 : 44);
        putRect(records, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
        putU32(records, 2);
        for (const int v : { x1, y1, x2, y2 }) {
            if (small)
                putU16(records, quint16(v));
            else
                putU32(records, quint32(v));
        }
    }
    putU32(records, 14); // EMR_EOF
    putU32(records, 20);
    putU32(records, 0);
    putU32(records, 16);
    putU32(records, 20);

    constexpr int headerSize = 108;
    QByteArray emf;
    putU32(emf, 1); // EMR_HEADER
    putU32(emf, headerSize);
    putRect(emf, 0, 0, width - 1, height - 1); // bounds, device units
    putRect(emf, 0, 0, (width * 2540 + 95) / 96, (height * 2540 + 95) / 96); // frame, 0.01 mm
    putU32(emf, 0x464D4520); // " EMF"
    putU32(emf, 0x10000);
    putU32(emf, quint32(headerSize + records.size()));
    putU32(emf, quint32(lines + 2));
    putU16(emf, 1); // handles
    putU16(emf, 0);
    putU32(emf, 0); // description
    putU32(emf, 0);
    putU32(emf, 0); // palette entries
    putU32(emf, 1920); // reference device: 1920x1080 pixels of 508x286 mm, 96 dpi
    putU32(emf, 1080);
    putU32(emf, 508);
    putU32(emf, 286);
    putU32(emf, 0); // no pixel format, no OpenGL
    putU32(emf, 0);
    putU32(emf, 0);
    putU32(emf, 508000);
    putU32(emf, 285750);
    return emf + records;
}

// One WMF record: its size in words, its function and its parameter words.
QByteArray wmfRecord(quint16 function, std::initializer_list<int> parameters)
{
    QByteArray out;
    putU32(out, quint32(3 + parameters.size()));
    putU16(out, function);
    for (const int v : parameters)
        putU16(out, quint16(v));
    return out;
}

// A WMF header (placeable, 96 dpi over `width` x `height` logical units at `perInch`) and
// its records, then the end record.
QByteArray wmfOf(QByteArray records, int width, int height, int perInch, int objects)
{
    records += wmfRecord(0x0000, {}); // end of file
    QByteArray placeable;
    putU32(placeable, 0x9AC6CDD7);
    putU16(placeable, 0);
    for (const int v : { 0, 0, width, height, perInch })
        putU16(placeable, quint16(v));
    putU32(placeable, 0);
    quint16 checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= qFromLittleEndian<quint16>(placeable.constData() + i);
    putU16(placeable, checksum);

    QByteArray header;
    putU16(header, 1); // in memory
    putU16(header, 9);
    putU16(header, 0x0300);
    putU32(header, quint32((18 + records.size()) / 2));
    putU16(header, quint16(objects));
    putU32(header, 16); // largest record, in words
    putU16(header, 0);
    return placeable + header + records;
}

// 800x600 pixels of SHAPES shapes at a tenth of a pixel a unit: a pen (one pixel, or two for
// every fifth shape) and a solid brush created, selected and deleted for each.
QByteArray wmfOfShapes(int shapes)
{
    constexpr int width = 8000, height = 6000;
    quint32 seed = 4242;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(range));
    };
    QByteArray records = wmfRecord(0x020B, { 0, 0 }) + wmfRecord(0x020C, { height, width });
    for (int i = 0; i < shapes; ++i) {
        const quint32 fill = quint32(next(0x1000000));
        records += wmfRecord(
            0x02FA, { 0, i % 5 == 0 ? 20 : 0, 0, next(256) | next(256) << 8, next(256) }); // pen
        records += wmfRecord(0x02FC, { 0, int(fill & 0xFFFF), int(fill >> 16), 0 }); // brush
        records += wmfRecord(0x012D, { 0 }) + wmfRecord(0x012D, { 1 });
        const int x = next(width - 800), y = next(height - 800);
        const int w = 100 + next(700), h = 100 + next(700);
        switch (i % 3) {
        case 0:
            records += wmfRecord(0x041B, { y + h, x + w, y, x }); // Rectangle
            break;
        case 1:
            records += wmfRecord(0x0418, { y + h, x + w, y, x }); // Ellipse
            break;
        default:
            records += wmfRecord(0x0324,
                { 5, x, y + h / 2, x + w / 2, y, x + w, y + h / 3, x + w * 3 / 4, y + h, x + w / 4,
                    y + h }); // Polygon
            break;
        }
        records += wmfRecord(0x01F0, { 0 }) + wmfRecord(0x01F0, { 1 }); // DeleteObject
    }
    return wmfOf(records, width, height, 960, 2);
}

QByteArray wmfClaiming(int side)
{
    const QByteArray records = wmfRecord(0x020B, { 0, 0 }) // SetWindowOrg
        + wmfRecord(0x020C, { side, side }) // SetWindowExt
        + wmfRecord(0x02FC, { 0, 0x00FF, 0, 0 }) // CreateBrushIndirect: solid red
        + wmfRecord(0x012D, { 0 }) // SelectObject
        + wmfRecord(0x02FA, { 0, 1, 0, 0, 0 }) // CreatePenIndirect: black, 1 unit
        + wmfRecord(0x012D, { 1 }) // SelectObject
        + wmfRecord(0x0418, { side * 3 / 4, side * 3 / 4, side / 4, side / 4 }) // Ellipse
        + wmfRecord(0x0213, { side, side }) // LineTo
        + wmfRecord(0x0418, { side / 8, side / 8, 0, 0 }); // Ellipse
    return wmfOf(records, side, side, 96, 2);
}

} // namespace

int benchMakeEmf(const QStringList& args)
{
    const int width = args.size() == 4 ? args[2].toInt() : 800;
    const int height = args.size() == 4 ? args[3].toInt() : 600;
    if ((args.size() != 2 && args.size() != 4) || args[1].toInt() <= 0 || width <= 0 || height <= 0
        || width > 1'000'000 || height > 1'000'000) {
        QTextStream(stderr) << "usage: lumora-bench make-emf OUT.emf LINES [WIDTH HEIGHT]\n";
        return 2;
    }
    return writeFile(args[0], emfOfLines(args[1].toInt(), width, height)) ? 0 : 1;
}

int benchMakeWmf(const QStringList& args)
{
    const int side = args.value(1).toInt();
    if (args.size() != 2 || side <= 0 || side > 32767) {
        QTextStream(stderr) << "usage: lumora-bench make-wmf OUT.wmf SIDE (at most 32767)\n";
        return 2;
    }
    return writeFile(args[0], wmfClaiming(side)) ? 0 : 1;
}

int benchMakeWmfShapes(const QStringList& args)
{
    if (args.size() != 2 || args[1].toInt() <= 0 || args[1].toInt() > 100'000) {
        QTextStream(stderr) << "usage: lumora-bench make-wmf-shapes OUT.wmf SHAPES\n";
        return 2;
    }
    return writeFile(args[0], wmfOfShapes(args[1].toInt())) ? 0 : 1;
}
