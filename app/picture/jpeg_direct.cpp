#include "app/picture/jpeg_direct.h"

#include "app/picture/pixel_buffer.h"

#include <csetjmp>
#include <jpeglib.h>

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

} // namespace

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
