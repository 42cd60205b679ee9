// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_helper/embedded_metafile.h"

#include "app/picture/metafile_header.h"
#include "app/picture/metafile_helper/record_reader.h"

#include <optional>
#include <stdexcept>

namespace metafile_helper {

namespace {

constexpr std::uint32_t gdiComment = 0x43494447; // "GDIC"
constexpr std::uint32_t windowsMetafile = 0x80000001;
constexpr std::uint32_t multiFormats = 0x40000004;
constexpr std::uint32_t emfSignature = 0x464D4520; // " EMF"
// A file nested in a file nested in a file is played; deeper ones are not. Each level plays
// bytes inside its parent's comment, so the work stays within this many times the file's.
constexpr int nestingBound = 3;

struct Carried
{
    std::string_view bytes;
    std::optional<QRectF> box; // logical units of the carrying file; none: its whole frame
};

std::optional<Carried> carriedMetafile(std::string_view comment)
{
    RecordReader r(comment);
    if (r.u32() != gdiComment)
        return std::nullopt;
    const std::uint32_t type = r.u32();
    if (type == windowsMetafile) {
        r.skip(12); // version, checksum, flags
        const std::uint32_t size = r.u32();
        return Carried { r.bytes(size), std::nullopt };
    }
    if (type != multiFormats)
        return std::nullopt;
    const double left = r.s32(), top = r.s32(), right = r.s32(), bottom = r.s32();
    const std::uint32_t formats = r.u32();
    r.require(formats, 16);
    for (std::uint32_t i = 0; i < formats; ++i) {
        const std::uint32_t signature = r.u32();
        r.skip(4); // version
        const std::uint32_t size = r.u32();
        const std::uint32_t offset = r.u32(); // from the identifier
        if (signature == emfSignature)
            return Carried { r.bytesAt(offset, size),
                QRectF(QPointF(left, top), QPointF(right, bottom)).normalized() };
    }
    return std::nullopt;
}

} // namespace

void playCarriedMetafile(std::string_view bytes, std::optional<QRectF> box, GdiCanvas& canvas,
    QSize pixels, const Nesting& nesting)
{
    const auto kind = forms::metafileKindOf(bytes);
    if (nesting.depth >= nestingBound || kind == forms::MetafileKind::None)
        return;
    QPainter& painter = canvas.painter();
    painter.save();
    try {
        QSize size = pixels;
        if (box) {
            const QRectF out = canvas.logicalToOutput().mapRect(*box);
            size = pixelRect(out).size().expandedTo(QSize(1, 1));
            painter.setClipRect(out, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            painter.translate(out.topLeft());
            painter.scale(out.width() / size.width(), out.height() / size.height());
        }
        const Nesting inner { nesting.budget, nesting.depth + 1 };
        if (kind == forms::MetafileKind::Emf)
            playEmf(bytes, painter, size, inner);
        else
            playWmf(bytes, painter, size, inner);
    } catch (const std::runtime_error&) {
        // A carried file cut short or unplayable: what it drew so far stays.
    }
    painter.restore();
}

void playEmbeddedMetafile(
    std::string_view comment, GdiCanvas& canvas, QSize pixels, const Nesting& nesting)
{
    std::optional<Carried> carried;
    try {
        carried = carriedMetafile(comment);
    } catch (const std::runtime_error&) {
        // A comment shorter than its fields carries nothing.
    }
    if (carried)
        playCarriedMetafile(carried->bytes, carried->box, canvas, pixels, nesting);
}

} // namespace metafile_helper
