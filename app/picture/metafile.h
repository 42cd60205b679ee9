#pragma once

// WMF and EMF pictures. The parsers run in the lumora-metafile helper process, never in
// the viewer: a hostile file can at worst crash or stall the helper, which is bounded in
// time and memory and reported as a failure.

#include "app/picture/metafile_header.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <chrono>

namespace forms {

// Tells a metafile from the first bytes of a file (see metafileKindOf).
MetafileKind metafileKind(const QByteArray& head);

// A converted metafile: SVG whose default size is the natural size.
struct Metafile
{
    QByteArray svg;
    QSize size; // natural size in pixels at 96 dpi
};

inline constexpr std::chrono::milliseconds metafileTimeout { 10'000 };

// Converts the WMF or EMF file at `path` through the helper, which is killed when it runs
// longer than `timeout`. Throws forms::Error on any failure: helper missing, crash, timeout,
// refused file, bad output, a zero or absurd size, SVG that QtSvg cannot parse.
Metafile convertMetafile(const QString& path, std::chrono::milliseconds timeout = metafileTimeout);

// Renders the picture at `size` on a white background, as a metafile is shown. Returns a
// null image when `size` is empty, over the picture size bound, or cannot be allocated.
QImage renderMetafile(const Metafile& m, QSize size);

// ---------------------------------------------------------------------------------------------
// Rendering by path: a stand-in over convertMetafile and the SVG renderer above, with the
// interface of the helper that renders the pixels itself. It goes when that helper comes.

struct RenderedMetafile
{
    QSize natural; // pixels at 96 dpi
    QImage pixels;
};

enum class MetafileFit { Exact, Inside };

// Runs the helper once on `path`: it reads the natural size (pixels at 96 dpi) and renders the
// picture at `size` (Exact; empty: the natural size) or at the natural size shrunk into `size`
// with its proportions, each side rounded up, never enlarged (Inside; empty: natural size).
// Throws forms::Error on any failure.
RenderedMetafile renderMetafile(const QString& path, QSize size, MetafileFit fit,
    std::chrono::milliseconds timeout = metafileTimeout);

} // namespace forms
