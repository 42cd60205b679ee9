#include "app/picture/metafile_helper/dib_image.h"

#include "app/picture/metafile_helper/record_reader.h"

#include <QByteArray>
#include <cstdlib>

namespace metafile_helper {

namespace {

constexpr std::uint32_t coreHeaderSize = 12;
constexpr std::uint32_t bitFields = 3;
constexpr int maxSide = 1 << 16;

void putLe(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Bytes from the header's start to the pixel rows: header, masks and colour table.
std::optional<std::uint64_t> headerAndColours(std::string_view info)
{
    RecordReader header(info);
    const std::uint32_t size = header.u32();
    if (size == coreHeaderSize) {
        header.skip(6);
        const std::uint16_t bitCount = header.u16();
        return size + (bitCount <= 8 ? (std::uint64_t(1) << bitCount) * 3 : 0);
    }
    if (size < 40)
        return std::nullopt;
    header.skip(10);
    const std::uint16_t bitCount = header.u16();
    const std::uint32_t compression = header.u32();
    header.skip(12);
    const std::uint32_t used = header.u32();
    std::uint64_t colours = used;
    if (colours == 0 && bitCount <= 8)
        colours = std::uint64_t(1) << bitCount;
    const std::uint64_t masks = size == 40 && compression == bitFields ? 12 : 0;
    return size + masks + colours * 4;
}

} // namespace

// The bitmap goes to Qt's BMP reader behind a file header made for it; the bitmap family's
// own decoder takes its place here.
std::optional<QImage> decodeDib(std::string_view info, std::string_view bits, DibBudget& budget)
{
    try {
        RecordReader header(info);
        const std::uint32_t size = header.u32();
        std::int64_t width = 0;
        std::int64_t height = 0;
        if (size == coreHeaderSize) {
            width = header.u16();
            height = header.u16();
        } else {
            width = header.s32();
            height = header.s32();
        }
        height = std::abs(height);
        if (width <= 0 || height <= 0 || width > maxSide || height > maxSide
            || !budget.take(std::uint64_t(width) * std::uint64_t(height)))
            return std::nullopt;
        const auto offset = headerAndColours(info);
        if (!offset)
            return std::nullopt;
        const std::uint64_t pixelsAt = 14 + (bits.empty() ? *offset : info.size());
        const std::uint64_t total = 14 + info.size() + bits.size();
        if (pixelsAt > total || total > std::uint64_t(INT32_MAX))
            return std::nullopt;
        QByteArray file;
        file.reserve(qsizetype(total));
        file.append("BM");
        putLe(file, std::uint32_t(total), 4);
        putLe(file, 0, 4);
        putLe(file, std::uint32_t(pixelsAt), 4);
        file.append(info.data(), qsizetype(info.size()));
        file.append(bits.data(), qsizetype(bits.size()));
        QImage image;
        if (!image.loadFromData(file, "BMP"))
            return std::nullopt;
        return image;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace metafile_helper
