#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

namespace forms {

// A loaded picture: the value an image control holds. Copies share one decoded picture,
// so a picture may sit in two controls at once.
//
// Loading reads the natural size from the file's header before any pixel is decoded,
// refuses pictures over the size bound, and decodes only as much as the drawn size needs
// (a large JPEG at a reduced DCT scale). Pixels at a larger size are decoded on demand.
class Picture
{
public:
    Picture() = default;

    // Wraps pixels that are already in memory (banners, pasted pictures).
    static Picture fromImage(const QImage& image);

    // Loads a BMP, DIB, RLE, GIF, JPEG, ICO, CUR, WMF or EMF file, the format told by the
    // content. `drawBound` is the largest size the picture will be drawn at right away
    // (empty: the natural size). Throws forms::Error for anything it cannot load.
    static Picture load(const QString& path, QSize drawBound = {});

    bool isNull() const { return !d_; }
    // Whether both are the same loaded picture (copies of one load), not just alike.
    bool sameAs(const Picture& other) const { return d_ == other.d_; }
    // Natural size in pixels (the upright size for a rotated JPEG).
    QSize size() const;
    // Pixels for drawing at `target`: at least that large where the source allows, never
    // decoded larger than needed. Never throws; falls back to what is already decoded.
    QImage pixelsFor(QSize target) const;
    // The full-resolution picture (the clipboard, actual size).
    QImage full() const;
    // The memory its decoded pixels take.
    qint64 memoryBytes() const;

    struct Data;

private:
    std::shared_ptr<Data> d_;
};

// The largest picture that loads: 256 megapixels.
inline constexpr qint64 maxPicturePixels = 256LL * 1024 * 1024;

} // namespace forms
