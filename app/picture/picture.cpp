#include "app/picture/picture.h"

#include "app/forms/error.h"
#include "app/picture/metafile.h"
#include "app/picture/raster_decoder.h"

#include <QFile>
#include <cmath>
#include <optional>

namespace forms {

struct Picture::Data
{
    QSize natural;
    QString path; // where more pixels come from; empty for pictures made in memory
    std::optional<RasterInfo> raster; // the header, to check that the file is still the same
    bool metafile = false; // rendered by the helper at each larger size
    QImage decoded; // the largest raster decoded or metafile rendered so far
    QImage drawn; // the last pixelsFor() result, kept for repaints
};

namespace {

// The size `natural` is drawn at when shrunk into `bound` with its proportions, rounded up
// so that decoding for it never falls a pixel short.
QSize fittedSize(QSize natural, QSize bound)
{
    if (bound.isEmpty() || natural.isEmpty())
        return natural;
    const double scale = std::min({ 1.0, double(bound.width()) / natural.width(),
        double(bound.height()) / natural.height() });
    const auto up
        = [scale](int length) { return std::max(1, int(std::ceil(length * scale - 1e-6))); };
    return QSize(up(natural.width()), up(natural.height()));
}

bool covers(QSize have, QSize need)
{
    return have.width() >= need.width() && have.height() >= need.height();
}

// Decodes more pixels of a raster picture when `need` asks for more than is decoded and the
// file still holds the same picture. Failing that, the picture keeps what it has.
void decodeMore(Picture::Data& d, QSize need)
{
    need = need.boundedTo(d.natural);
    if (!d.raster || d.decoded.size() == d.natural || covers(d.decoded.size(), need))
        return;
    try {
        RasterFile file(d.path);
        if (!(file.info() == *d.raster))
            return;
        QImage more = file.decode(need);
        if (covers(more.size(), d.decoded.size()))
            d.decoded = std::move(more);
    } catch (const Error&) {
        // The file vanished or changed: scaling what is decoded has to do.
    }
}

// Renders a metafile again when `need` asks for more than is rendered, at a size that covers
// both, if the file still has the same natural size. Failing that, the picture keeps what it
// has.
void renderMore(Picture::Data& d, QSize need)
{
    if (covers(d.decoded.size(), need))
        return;
    try {
        RenderedMetafile more
            = renderMetafile(d.path, need.expandedTo(d.decoded.size()), MetafileFit::Exact);
        if (more.natural == d.natural)
            d.decoded = std::move(more.pixels);
    } catch (const Error&) {
        // The file vanished or changed: scaling what is rendered has to do.
    }
}

Picture::Data loadMetafile(const QString& path, QSize drawBound)
{
    RenderedMetafile rendered = renderMetafile(path, drawBound, MetafileFit::Inside);
    Picture::Data d;
    d.natural = rendered.natural;
    d.path = path;
    d.metafile = true;
    d.decoded = std::move(rendered.pixels);
    return d;
}

Picture::Data loadRaster(const QString& path, QSize drawBound)
{
    RasterFile file(path);
    Picture::Data d;
    d.path = path;
    d.raster = file.info();
    d.decoded = file.decode(fittedSize(file.info().upright(), drawBound));
    // Only a JPEG's header is trusted for the size; other formats are decoded whole, and
    // what the decoder made is the picture (an icon's embedded PNG has its own size).
    d.natural = file.info().scalable ? file.info().upright() : d.decoded.size();
    return d;
}

} // namespace

Picture Picture::fromImage(const QImage& image)
{
    Picture picture;
    if (image.isNull())
        return picture;
    Data d;
    d.natural = image.size();
    d.decoded = image;
    picture.d_ = std::make_shared<Data>(std::move(d));
    return picture;
}

Picture Picture::load(const QString& path, QSize drawBound)
{
    QByteArray head;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
        head = file.read(64);
    }
    Picture picture;
    picture.d_ = std::make_shared<Data>(metafileKind(head) != MetafileKind::None
            ? loadMetafile(path, drawBound)
            : loadRaster(path, drawBound));
    return picture;
}

QSize Picture::size() const
{
    return d_ ? d_->natural : QSize();
}

QImage Picture::pixelsFor(QSize target) const
{
    if (!d_ || target.isEmpty())
        return {};
    Data& d = *d_;
    if (d.drawn.size() == target)
        return d.drawn;
    if (d.metafile)
        renderMore(d, target);
    else
        decodeMore(d, target);
    d.drawn = d.decoded.size() == target
        ? d.decoded
        : d.decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return d.drawn;
}

QImage Picture::full() const
{
    if (!d_)
        return {};
    Data& d = *d_;
    if (d.metafile)
        renderMore(d, d.natural);
    else
        decodeMore(d, d.natural);
    if (d.decoded.size() == d.natural)
        return d.decoded;
    return d.decoded.scaled(d.natural, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace forms
