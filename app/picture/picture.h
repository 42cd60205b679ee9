// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "app/picture/memory_budget.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace forms {

// How a load shares the program's memory.
struct LoadTerms
{
    // The budget the decode reserves its cost from, and later decodes of the same picture
    // (render) too; a budget of its own unless the program's is given.
    MemoryBudget budget;
    MemoryBudget::For purpose = MemoryBudget::For::Show;
    // Keeps only as many decoded pixels as any drawing within the bound needs: shrunk with its
    // proportions until it just covers the bound, never enlarged, while the decode's memory
    // is still reserved. A larger drawing later decodes more from the file, as usual.
    bool coveringOnly = false;
    // For a raster picture drawn at one size only: that size in pixels for its natural size
    // (an empty size: the bound as given). It is decoded for that size in place of the bound,
    // shrunk once from the decode rather than to cover the bound and then again to the size.
    std::function<QSize(QSize natural)> drawnSize {};
};

// A loaded picture: the value an image control holds. It never changes once loaded, so
// copies share it freely (a picture may sit in two controls at once) and any thread may
// render it.
//
// Loading reads the natural size from the file's header before any pixel is decoded,
// refuses pictures over the size bound or whose decoding would cost too much, and decodes
// only as much as the drawn size needs (a large JPEG at a reduced DCT scale, a metafile at
// the drawn size).
class Picture
{
public:
    Picture() = default;

    // Wraps pixels that are already in memory (banners, pasted pictures).
    static Picture fromImage(const QImage& image);

    // Loads a BMP, DIB, RLE, GIF, JPEG, ICO, CUR, WMF, EMF, PNG, WebP or TIFF file, the format
    // told by the content. `drawBound` is the largest size the picture will be drawn at right
    // away (empty: the natural size); a bitmap is decoded to cover it whole. Waits until the
    // decode's cost fits in the terms' budget. Throws forms::Error for anything it cannot load,
    // and for a picture whose cost the budget never admits.
    static Picture load(const QString& path, QSize drawBound = {}, const LoadTerms& terms = {});

    bool isNull() const { return !d_; }
    // Natural size in pixels (the upright size for a rotated JPEG, PNG, WebP or TIFF).
    QSize size() const;
    // True when `other` is this picture or a copy of it.
    bool sameAs(const Picture& other) const { return d_ == other.d_; }

    // The picture drawn at `target`, in a 32-bit format ready for drawing: what was decoded at
    // load, scaled, when that covers the target; otherwise more is decoded from the file if it
    // still holds the same picture, falling back to scaling what was decoded. Never throws,
    // never changes the picture, and is safe on any thread; it may read the file and wait for
    // room in the memory budget it was loaded with, so call it before a paint, never in one.
    QImage render(QSize target) const;
    // The same picture holding only its drawing at `target` (what render(target) gives), for a
    // picture that will be drawn at that size and no other: render(target) then gives those
    // pixels as they are, and it takes their memory only. Safe on any thread; may read the file.
    Picture drawnAt(QSize target) const;
    // The picture at its natural size (actual size).
    QImage full() const { return render(size()); }
    // The picture at its natural size made from exactly what was decoded, or decoded again
    // from its file when that has the same stamp as when it was decoded (never what was
    // decoded, enlarged): none when the file has changed or gone since, a null image when it
    // cannot be decoded. May read the file.
    std::optional<QImage> fullFromSameFile() const;
    // The memory its decoded pixels take.
    qint64 memoryBytes() const;

    struct Data;

private:
    std::shared_ptr<const Data> d_;
};

// The largest picture that loads: 256 megapixels.
inline constexpr qint64 maxPicturePixels = 256LL * 1024 * 1024;

// How many times this process has decoded a picture file or rendered a metafile, counted for
// tests that check when decoding happens.
quint64 decodeCount();

} // namespace forms
