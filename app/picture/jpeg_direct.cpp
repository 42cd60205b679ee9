// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/jpeg_direct.h"

#include "app/picture/pixel_buffer.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <jpeglib.h>
#include <vector>

namespace forms {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the phase that called libjpeg. The phases hold no C++ objects, so nothing is skipped.
struct ErrorManager
{
    jpeg_error_mgr base {};
    std::jmp_buf back {};
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->back, 1);
}

void countMessage(j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings; // corrupt data: Qt's reader takes over
}

struct Decoder
{
    jpeg_decompress_struct info {};
    ErrorManager error;
    bool created = false;

    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Reads the header and starts decompressing; false on a fatal error or a file that is not
// for this path.
bool start(Decoder& d, std::FILE* file, int denominator)
{
    d.info.err = jpeg_std_error(&d.error.base);
    d.error.base.error_exit = jumpBack;
    d.error.base.emit_message = countMessage;
    if (setjmp(d.error.back))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_stdio_src(&d.info, file);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    const J_COLOR_SPACE source = d.info.jpeg_color_space;
    if (source != JCS_GRAYSCALE && source != JCS_YCbCr && source != JCS_RGB)
        return false;
    d.info.out_color_space = JCS_EXT_BGRX;
    d.info.scale_num = 1;
    d.info.scale_denom = static_cast<unsigned>(denominator);
    d.info.dct_method = JDCT_ISLOW; // as Qt's reader decodes
    jpeg_start_decompress(&d.info);
    return d.info.err->num_warnings == 0 && d.info.output_components == 4;
}

// Decodes every row into `pixels` (rows of `stride` bytes); false on any error or warning.
bool readRows(Decoder& d, uchar* pixels, qsizetype stride)
{
    if (setjmp(d.error.back))
        return false;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels + d.info.output_scanline * stride;
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&d.info);
    return d.info.err->num_warnings == 0;
}

// Decodes the next row into `row`; false on a fatal error.
bool readRow(Decoder& d, uchar* row)
{
    if (setjmp(d.error.back))
        return false;
    JSAMPROW at = row;
    return jpeg_read_scanlines(&d.info, &at, 1) == 1;
}

// Ends the decode; false on a fatal error, or when libjpeg warned at any time.
bool finish(Decoder& d)
{
    if (setjmp(d.error.back))
        return false;
    jpeg_finish_decompress(&d.info);
    return d.info.err->num_warnings == 0;
}

// How each source pixel of a line of `from` pixels falls into a line of `to` (at most `from`)
// when the line is shrunk by averaging areas: the first target pixel it touches and the part
// of it that lies there; the rest, if any, lies in the next.
struct Span
{
    int target = 0;
    float first = 1;
};

std::vector<Span> spans(int from, int to)
{
    std::vector<Span> out(static_cast<std::size_t>(from));
    const double step = double(from) / to; // source pixels a target pixel covers
    for (int i = 0; i < from; ++i) {
        const int target = std::min(to - 1, int(i / step));
        const double end = (target + 1) * step; // where that target pixel ends
        out[std::size_t(i)] = { target, float(std::min(1.0, end - i)) };
    }
    return out;
}

// Decodes every row and averages it into `result`, a row at a time: the full-scale rows
// are never all held. False on any error or warning. Its buffers live across the calls that
// may jump back, which happen in functions of their own.
bool readRowsShrunk(Decoder& d, QImage& result)
{
    const int width = int(d.info.output_width), height = int(d.info.output_height);
    const int outWidth = result.width(), outHeight = result.height();
    const std::vector<Span> across = spans(width, outWidth);
    const std::vector<Span> down = spans(height, outHeight);
    const float inverseArea = float(double(outWidth) / width * double(outHeight) / height);
    const std::size_t rowBytes = std::size_t(width) * 4; // B, G, R, X
    std::vector<uchar> row(rowBytes);
    // Rows are summed down first, all four bytes of each pixel alike (a loop the compiler
    // makes wide): the target row being filled, and the next one.
    std::vector<float> down0(rowBytes, 0.0F), down1(rowBytes, 0.0F);
    // The target row summed across, with a spare target pixel past its end.
    std::vector<float> line((std::size_t(outWidth) + 1) * 4);
    int filling = 0; // the target row down0 holds
    const auto emit = [&] {
        std::fill(line.begin(), line.end(), 0.0F);
        for (int x = 0; x < width; ++x) {
            const Span& s = across[std::size_t(x)];
            const float* p = &down0[std::size_t(x) * 4];
            float* first = &line[std::size_t(s.target) * 4];
            const float rest = 1.0F - s.first; // into the next, or the spare past the end
            for (int c = 0; c < 3; ++c) {
                first[c] += s.first * p[c];
                first[4 + c] += rest * p[c];
            }
        }
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(filling));
        for (int x = 0; x < outWidth; ++x) {
            const float* t = &line[std::size_t(x) * 4];
            const auto channel = [inverseArea](float sum) {
                return std::clamp(int(std::lrint(sum * inverseArea)), 0, 255);
            };
            out[x] = qRgb(channel(t[2]), channel(t[1]), channel(t[0]));
        }
        down0.swap(down1);
        std::fill(down1.begin(), down1.end(), 0.0F);
        ++filling;
    };
    while (d.info.output_scanline < d.info.output_height) {
        const int y = int(d.info.output_scanline);
        if (!readRow(d, row.data()))
            return false;
        const Span& v = down[std::size_t(y)];
        while (filling < v.target)
            emit();
        const float first = v.first, rest = 1.0F - v.first;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            down0[i] += first * float(row[i]);
            down1[i] += rest * float(row[i]);
        }
    }
    while (filling < outHeight)
        emit();
    return finish(d);
}

} // namespace

std::optional<QImage> decodeJpegShrunk(std::FILE* file, int denominator, QSize size)
{
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8)
        return std::nullopt;
    Decoder d;
    if (!start(d, file, denominator))
        return std::nullopt;
    if (size.isEmpty() || size.width() > int(d.info.output_width)
        || size.height() > int(d.info.output_height))
        return std::nullopt;
    QImage image = mappedImage(size.width(), size.height(), QImage::Format_RGB32);
    if (image.isNull() || !readRowsShrunk(d, image))
        return std::nullopt;
    return image;
}

std::optional<QImage> decodeJpegDirect(std::FILE* file, int denominator)
{
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8)
        return std::nullopt;
    Decoder d;
    if (!start(d, file, denominator))
        return std::nullopt;
    // Each row is written whole: the buffer needs no filling first.
    QImage image = mappedImage(static_cast<int>(d.info.output_width),
        static_cast<int>(d.info.output_height), QImage::Format_RGB32);
    if (image.isNull() || !readRows(d, image.bits(), image.bytesPerLine()))
        return std::nullopt;
    return image;
}

QImage orientedImage(const QImage& image, QImageIOHandler::Transformations orientation)
{
    // The flips first, then the quarter turn, as Qt's reader applies them.
    const QImage flipped
        = image.mirrored(orientation.testFlag(QImageIOHandler::TransformationMirror),
            orientation.testFlag(QImageIOHandler::TransformationFlip));
    return orientation.testFlag(QImageIOHandler::TransformationRotate90)
        ? flipped.transformed(QTransform().rotate(90))
        : flipped;
}

} // namespace forms
