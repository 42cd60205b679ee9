// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/convert_emf.h"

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

} // namespace

Converted convertEmf(std::string_view bytes)
{
    const auto size = forms::emfHeaderSize(bytes);
    if (!size || size->width <= 0 || size->height <= 0 || size->width > 1'000'000
        || size->height > 1'000'000)
        throw std::runtime_error("EMF header records no usable size");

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
