// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// WMF and EMF pictures. The viewer never parses their content: the lumora-metafile helper
// process converts and renders them, bounded in time and memory, and hands back pixels. A
// hostile file can at worst crash or stall the helper, which is reported as a failure.

#include "app/picture/metafile_answer.h"
#include "app/picture/metafile_header.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <chrono>

namespace forms {

// Tells a metafile from the first bytes of a file (see metafileKindOf).
MetafileKind metafileKind(const QByteArray& head);

struct RenderedMetafile
{
    QSize natural;
    QImage pixels;
};

inline constexpr std::chrono::milliseconds metafileTimeout { 10'000 };

// The address space the helper gets for everything but its pixels when it renders `size`: its
// usual budget, or, for pixels so many that the two would pass the memory one decode may hold
// (MemoryBudget::defaultCapacity), what is left beside them, down to the least it is given.
qint64 metafileParseBytes(QSize size);

// The memory that rendering at most `size` may take: the helper's parse budget for that size
// and the pixels, held about once (the helper gives back what it has handed over).
qint64 metafileRenderCost(QSize size);

// Runs the helper once on `path`: it reads the natural size (pixels at 96 dpi) and renders the
// picture at `size` (Exact; empty: the natural size) or at the natural size shrunk into `size`
// with its proportions, each side rounded up, never enlarged (Inside; empty: natural size).
// Throws forms::Error on any failure.
RenderedMetafile renderMetafile(const QString& path, QSize size, MetafileFit fit,
    std::chrono::milliseconds timeout = metafileTimeout);

// The same through the helper program `helper`: tests run misbehaving helpers through it.
RenderedMetafile renderMetafileWith(const QString& helper, const QString& path, QSize size,
    MetafileFit fit, std::chrono::milliseconds timeout = metafileTimeout);

// The helper program: lumora-metafile beside the running program, else in the install's
// libexec folder (<prefix>/libexec/lumora-viewer/ for <prefix>/bin/lumora-viewer). Throws
// forms::Error when neither holds it.
QString metafileHelper();

} // namespace forms
