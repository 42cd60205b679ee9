// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/jpeg_direct.h"

#include "app/picture/decoder_libraries.h"
#include "app/picture/pixel_buffer.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <jerror.h> // after jpeglib.h, which it needs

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

// The file read in large pieces. libjpeg-turbo decodes the data on its fast path only while
// the piece in hand holds enough for the worst case of a whole MCU; with the stdio source's
// 4 KB pieces it mostly took the slow path (6% more instructions and 10-15% more time for a
// detailed 6000x4000 photo). Otherwise it is the stdio source: a fatal error for a file with
// no bytes, a warning and an end marker where the file ends.
struct FileSource
{
    static constexpr std::size_t pieceBytes = std::size_t(128) << 10;

    jpeg_source_mgr base {};
    std::FILE* file = nullptr;
    bool startOfFile = true;
    std::vector<JOCTET> piece = std::vector<JOCTET>(pieceBytes);

    static FileSource& of(j_decompress_ptr info)
    {
        return *reinterpret_cast<FileSource*>(info->src);
    }

    static void init(j_decompress_ptr info) { of(info).startOfFile = true; }

    static boolean fill(j_decompress_ptr info)
    {
        FileSource& s = of(info);
        std::size_t got = std::fread(s.piece.data(), 1, s.piece.size(), s.file);
        if (got == 0) {
            if (s.startOfFile)
                ERREXIT(info, JERR_INPUT_EMPTY);
            WARNMS(info, JWRN_JPEG_EOF);
            s.piece[0] = JOCTET(0xFF);
            s.piece[1] = JOCTET(JPEG_EOI);
            got = 2;
        }
        s.base.next_input_byte = s.piece.data();
        s.base.bytes_in_buffer = got;
        s.startOfFile = false;
        return TRUE;
    }

    static void skip(j_decompress_ptr info, long bytes)
    {
        jpeg_source_mgr& base = *info->src;
        if (bytes <= 0)
            return;
        while (bytes > long(base.bytes_in_buffer)) {
            bytes -= long(base.bytes_in_buffer);
            (void)fill(info);
        }
        base.next_input_byte += bytes;
        base.bytes_in_buffer -= std::size_t(bytes);
    }

    static void term(j_decompress_ptr) { }

    void attach(j_decompress_ptr info, std::FILE* from, decltype(&::jpeg_resync_to_restart) resync)
    {
        file = from;
        base.init_source = init;
        base.fill_input_buffer = fill;
        base.skip_input_data = skip;
        base.resync_to_restart = resync;
        base.term_source = term;
        info->src = &base;
    }
};

struct Decoder
{
    explicit Decoder(const JpegCalls& calls)
        : lib(calls)
    { }
    ~Decoder()
    {
        if (created)
            lib.destroyDecompress(&info);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    const JpegCalls& lib;
    jpeg_decompress_struct info {};
    ErrorManager error;
    FileSource source;
    bool created = false;
};

// Reads the header and starts decompressing; false on a fatal error or a file that is not
// for this path.
bool start(Decoder& d, std::FILE* file, int denominator)
{
    d.info.err = d.lib.stdError(&d.error.base);
    d.error.base.error_exit = jumpBack;
    d.error.base.emit_message = countMessage;
    if (setjmp(d.error.back))
        return false;
    d.lib.createDecompress(&d.info, JPEG_LIB_VERSION, sizeof d.info);
    d.created = true;
    d.source.attach(&d.info, file, d.lib.resyncToRestart);
    if (d.lib.readHeader(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    const J_COLOR_SPACE source = d.info.jpeg_color_space;
    if (source != JCS_GRAYSCALE && source != JCS_YCbCr && source != JCS_RGB)
        return false;
    d.info.out_color_space = JCS_EXT_BGRX;
    d.info.scale_num = 1;
    d.info.scale_denom = static_cast<unsigned>(denominator);
    d.info.dct_method = JDCT_ISLOW; // as Qt's reader decodes
    d.lib.startDecompress(&d.info);
    return d.info.err->num_warnings == 0 && d.info.output_components == 4;
}

// Decodes every row into `pixels` (rows of `stride` bytes); false on any error or warning.
bool readRows(Decoder& d, uchar* pixels, qsizetype stride)
{
    if (setjmp(d.error.back))
        return false;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels + d.info.output_scanline * stride;
        if (d.lib.readScanlines(&d.info, &row, 1) != 1)
            return false;
    }
    d.lib.finishDecompress(&d.info);
    return d.info.err->num_warnings == 0;
}

// Decodes the next row into `row`; false on a fatal error.
bool readRow(Decoder& d, uchar* row)
{
    if (setjmp(d.error.back))
        return false;
    JSAMPROW at = row;
    return d.lib.readScanlines(&d.info, &at, 1) == 1;
}

// Ends the decode; false on a fatal error, or when libjpeg warned at any time.
bool finish(Decoder& d)
{
    if (setjmp(d.error.back))
        return false;
    d.lib.finishDecompress(&d.info);
    return d.info.err->num_warnings == 0;
}

// Shrinking averages areas in whole numbers: the part of a target pixel that a source pixel
// covers is a weight in 1/32768ths, and a target pixel's weights add up to exactly that, so a
// sum is divided by a shift. Sums down a column of bytes fit 32 bits (255 times the whole);
// they are cut to 16 bits (eight of them fractional) before they are summed across.
constexpr int weightBits = 15;
constexpr std::uint32_t wholeWeight = 1U << weightBits;
constexpr int downFraction = 8; // the fractional bits of a byte summed down, as summed across

// How each source pixel of a line of `from` pixels falls into a line of `to` (at most `from`)
// when the line is shrunk by averaging areas: the first target pixel it touches and its
// weight there; the rest, if any, lies in the next.
struct Span
{
    int target = 0;
    std::uint32_t first = 0;
    std::uint32_t rest = 0;
};

std::vector<Span> spans(int from, int to)
{
    // Measured in units where a source pixel is `to` long and a target pixel `from`, every
    // edge lies on a whole unit. A weight is the difference of two rounded places in its
    // target, so the rounding never adds up along a target.
    const qint64 targetLength = from, sourceLength = to;
    const auto place = [targetLength](qint64 into) {
        return std::uint32_t((into * wholeWeight + targetLength / 2) / targetLength);
    };
    std::vector<Span> out(static_cast<std::size_t>(from));
    for (int i = 0; i < from; ++i) {
        const qint64 start = i * sourceLength, end = start + sourceLength;
        const qint64 target = start / targetLength;
        const qint64 targetStart = target * targetLength, targetEnd = targetStart + targetLength;
        Span& s = out[std::size_t(i)];
        s.target = int(target);
        if (end <= targetEnd) {
            s.first = place(end - targetStart) - place(start - targetStart);
        } else {
            s.first = wholeWeight - place(start - targetStart);
            s.rest = place(end - targetEnd);
        }
    }
    return out;
}

// Rows are summed down a block of sixteen bytes at a time (a loop of known length, which the
// compiler makes wide at any optimisation): their buffers are padded to whole blocks.
constexpr std::size_t blockBytes = 16;

// The two loops below run on many thousands of bytes a row: each is built twice, for any
// processor and for those with AVX2, and the first decode asks the processor which to run.
// (The compiler's own per-processor copies would have every start ask it, whether it decodes
// or not, with a dozen cpuid instructions, which take microseconds each in a virtual machine.)

// `sums[i] += weight * bytes[i]` for `count` bytes, a whole number of blocks.
[[gnu::always_inline]] inline void addWeightedBody(
    std::uint32_t* sums, const uchar* bytes, std::size_t count, std::uint32_t weight)
{
    for (std::size_t i = 0; i < count; i += blockBytes) {
        std::array<uchar, blockBytes> block {};
        std::memcpy(block.data(), bytes + i, blockBytes);
        std::array<std::uint32_t, blockBytes> sum {};
        std::memcpy(sum.data(), sums + i, sizeof sum);
        for (std::size_t k = 0; k < blockBytes; ++k)
            sum[k] += weight * block[k];
        std::memcpy(sums + i, sum.data(), sizeof sum);
    }
}

// The four bytes of a pixel, summed alike.
using Lanes [[gnu::vector_size(16)]] = std::uint32_t;

// One target row from the sums down its source columns (`width` pixels, four sums each): each
// source pixel added to the target pixel it starts in and the rest of it to the next, which a
// source pixel reaches only as the one before it ends (a target pixel is at least one source
// pixel wide).
[[gnu::always_inline]] inline void sumAcrossBody(
    const std::uint32_t* down, const Span* across, int width, QRgb* out)
{
    constexpr std::uint32_t half = 1U << (weightBits - downFraction - 1);
    constexpr int shift = weightBits + downFraction;
    const auto store = [out](int target, Lanes sum) {
        sum >>= shift; // the fraction dropped, as the former path (Qt's smooth scaling) does
        out[target] = qRgb(int(sum[2]), int(sum[1]), int(sum[0]));
    };
    Lanes sum {}, next {};
    int target = 0;
    for (int x = 0; x < width; ++x) {
        const Span& s = across[x];
        if (s.target != target) {
            store(target, sum);
            sum = next;
            next = Lanes {};
            target = s.target;
        }
        Lanes value;
        std::memcpy(&value, down + std::size_t(x) * 4, sizeof value);
        value = (value + half) >> (weightBits - downFraction);
        sum += s.first * value;
        next += s.rest * value;
    }
    store(target, sum);
}

void addWeightedAny(
    std::uint32_t* sums, const uchar* bytes, std::size_t count, std::uint32_t weight)
{
    addWeightedBody(sums, bytes, count, weight);
}

void sumAcrossAny(const std::uint32_t* down, const Span* across, int width, QRgb* out)
{
    sumAcrossBody(down, across, width, out);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void addWeightedAvx2(
    std::uint32_t* sums, const uchar* bytes, std::size_t count, std::uint32_t weight)
{
    addWeightedBody(sums, bytes, count, weight);
}

[[gnu::target("avx2")]] void sumAcrossAvx2(
    const std::uint32_t* down, const Span* across, int width, QRgb* out)
{
    sumAcrossBody(down, across, width, out);
}
#endif

// The copies of the two loops this processor runs.
struct RowLoops
{
    void (*addWeighted)(std::uint32_t*, const uchar*, std::size_t, std::uint32_t) = addWeightedAny;
    void (*sumAcross)(const std::uint32_t*, const Span*, int, QRgb*) = sumAcrossAny;
};

#if defined(__x86_64__)
// The processor has AVX2 and the system keeps its registers across task switches.
bool avx2Usable()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
        return false;
    unsigned low = 0, high = 0;
    asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned sseAndAvxState = 0x6;
    return (low & sseAndAvxState) == sseAndAvxState && __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0
        && (b & bit_AVX2) != 0;
}
#endif

RowLoops rowLoops()
{
#if defined(__x86_64__)
    static const bool avx2 = avx2Usable(); // a fact of the machine, asked once
    if (avx2)
        return { addWeightedAvx2, sumAcrossAvx2 };
#endif
    return {};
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
    // B, G, R, X, padded to a whole block (the padding stays zero and is never shown).
    const std::size_t rowBytes
        = (std::size_t(width) * 4 + blockBytes - 1) / blockBytes * blockBytes;
    std::vector<uchar> row(rowBytes, 0);
    // Rows are summed down first, all four bytes of each pixel alike: the target row being
    // filled, and the next one.
    std::vector<std::uint32_t> down0(rowBytes, 0), down1(rowBytes, 0);
    int filling = 0; // the target row down0 holds
    const RowLoops loops = rowLoops();
    const auto emit = [&] {
        loops.sumAcross(
            down0.data(), across.data(), width, reinterpret_cast<QRgb*>(result.scanLine(filling)));
        down0.swap(down1);
        std::fill(down1.begin(), down1.end(), 0);
        ++filling;
    };
    while (d.info.output_scanline < d.info.output_height) {
        const int y = int(d.info.output_scanline);
        if (!readRow(d, row.data()))
            return false;
        const Span& v = down[std::size_t(y)];
        while (filling < v.target)
            emit();
        loops.addWeighted(down0.data(), row.data(), rowBytes, v.first);
        if (v.rest != 0)
            loops.addWeighted(down1.data(), row.data(), rowBytes, v.rest);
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
    const JpegCalls* calls = jpegCalls();
    if (!calls)
        return std::nullopt;
    Decoder d(*calls);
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

std::optional<QImage> decodeJpegDirect(std::FILE* file, int denominator, const MemoryBudget* keeper)
{
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8)
        return std::nullopt;
    const JpegCalls* calls = jpegCalls();
    if (!calls)
        return std::nullopt;
    Decoder d(*calls);
    if (!start(d, file, denominator))
        return std::nullopt;
    // Each row is written whole: the buffer needs no filling first, and may be reused. Only a
    // full-size picture's is (Actual Size, stepping from photo to photo); the full-screen view's
    // 1/2 decode kept would stay beside the next full-size one.
    const int width = static_cast<int>(d.info.output_width);
    const int height = static_cast<int>(d.info.output_height);
    QImage image = keeper && denominator == 1
        ? reusableImage(width, height, QImage::Format_RGB32, *keeper)
        : mappedImage(width, height, QImage::Format_RGB32);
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
