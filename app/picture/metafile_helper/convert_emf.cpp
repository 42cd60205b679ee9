// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/convert_emf.h"

#include "app/picture/metafile_helper/record_reader.h"
#include "app/picture/metafile_helper/svg_mend.h"
#include "app/picture/metafile_helper/svg_root.h"

#include <emf2svg.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace metafile_helper {

namespace {

struct FreeDeleter
{
    void operator()(char* p) const { std::free(p); }
};

constexpr std::uint32_t emrComment = 70;
constexpr std::uint32_t emfPlusIdentifier = 0x2B464D45;

// Whether a comment record's data fits it, and the EMF+ records inside it fit that data.
bool commentFits(std::string_view record)
{
    if (record.size() < 12)
        return false;
    RecordReader r(record);
    r.skip(8);
    const std::uint32_t data = r.u32();
    if (data > r.left())
        return false;
    if (data < 4 || r.u32() != emfPlusIdentifier)
        return true;
    RecordReader plus(record.substr(16, data - 4));
    while (plus.left() >= 12) {
        plus.skip(4); // type, flags
        const std::uint32_t size = plus.u32();
        const std::uint32_t dataSize = plus.u32();
        if (size < 12 || size - 12 > plus.left() || dataSize > size - 12)
            return false;
        plus.skip(size - 12);
    }
    return true;
}

// Whether every comment record that fits the file fits its own data and EMF+ records.
bool commentsFit(std::string_view bytes)
{
    RecordReader file(bytes);
    while (file.left() >= 8) {
        const std::size_t at = file.position();
        const std::uint32_t type = file.u32();
        const std::uint32_t size = file.u32();
        if (size < 8 || size - 8 > file.left())
            break;
        file.skip(size - 8);
        if (type == emrComment && !commentFits(bytes.substr(at, size)))
            return false;
    }
    return true;
}

} // namespace

Converted convertEmf(std::string_view bytes)
{
    const auto size = forms::emfHeaderSize(bytes);
    if (!size || size->width <= 0 || size->height <= 0 || size->width > 1'000'000
        || size->height > 1'000'000)
        throw std::runtime_error("EMF header records no usable size");

    if (!commentsFit(bytes))
        throw std::runtime_error("a comment record of the file lies about its size");
    std::vector<char> input(bytes.begin(), bytes.end());
    // An empty namespace prefix: with the default "svg:" prefix the clip paths do not nest
    // and QtSvg rejects the file.
    static char noPrefix[] = "";
    generatorOptions options {};
    options.nameSpace = noPrefix;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    // Zero width and height: draw in the header's own device units; the root element is
    // resized afterwards.
    options.imgWidth = 0;
    options.imgHeight = 0;

    char* raw = nullptr;
    size_t length = 0;
    const int ok = emf2svg(input.data(), input.size(), &raw, &length, &options);
    const std::unique_ptr<char, FreeDeleter> output(raw);
    if (ok != 1 || !output || length == 0)
        throw std::runtime_error("libemf2svg could not convert the file");
    return { withRootSize(withPathsStartingAtMoves(std::string(output.get(), length)), *size),
        *size };
}

} // namespace metafile_helper
