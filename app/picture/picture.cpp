#include "app/picture/picture.h"

#include "app/forms/error.h"
#include "app/forms/regular_file.h"
#include "app/picture/metafile.h"
#include "app/picture/raster_decoder.h"

#include <QFile>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>

namespace forms {

struct Picture::Data
{
    QSize natural;
    QString path; // where more pixels come from; empty for pictures made in memory
    std::optional<RasterInfo> raster; // the header, to check that the file is still the same
    bool metafile = false;
    QImage decoded; // what was decoded (or rendered) at load
};

namespace {

std::atomic<quint64> decodes { 0 };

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

// Pixels in one of the two formats that are drawn without a conversion.
QImage drawable(QImage image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
}

QImage scaledTo(const QImage& image, QSize target)
{
    if (image.size() == target)
        return drawable(image);
    return drawable(image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// More pixels of a raster picture than were decoded at load, when the file still holds the
// same picture; a null image when it does not, or decoding fails.
QImage decodeMore(const Picture::Data& d, QSize need)
{
    try {
        RasterFile file(d.path);
        if (!(file.info() == *d.raster))
            return {};
        ++decodes;
        QImage more = file.decode(need.boundedTo(d.natural));
        return covers(more.size(), d.decoded.size()) ? more : QImage();
    } catch (const std::exception&) {
        return {}; // the file vanished or changed: scaling what is decoded has to do
    }
}

// The metafile rendered afresh at exactly `target`, when the file still holds the same
// picture; a null image otherwise.
QImage renderMore(const Picture::Data& d, QSize target)
{
    if (qint64(target.width()) * target.height() > maxPicturePixels)
        return {};
    try {
        ++decodes;
        RenderedMetafile rendered = renderMetafile(d.path, target, MetafileFit::Exact);
        if (rendered.natural != d.natural || rendered.pixels.size() != target)
            return {};
        return std::move(rendered.pixels);
    } catch (const std::exception&) {
        return {};
    }
}

Picture::Data loadMetafile(const QString& path, QSize drawBound)
{
    ++decodes;
    RenderedMetafile rendered = renderMetafile(path, drawBound, MetafileFit::Inside);
    const QSize natural = rendered.natural;
    if (natural.isEmpty())
        throw Error(QStringLiteral("%1: the metafile has no size").arg(path));
    if (qint64(natural.width()) * natural.height() > maxPicturePixels)
        throw Error(QStringLiteral("%1: the metafile's size %2x%3 is over the limit")
                        .arg(path)
                        .arg(natural.width())
                        .arg(natural.height()));
    if (rendered.pixels.isNull())
        throw Error(QStringLiteral("%1: the metafile gave no pixels").arg(path));
    Picture::Data d;
    d.natural = natural;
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
    ++decodes;
    QSize need = fittedSize(file.info().upright(), drawBound);
    // A bitmap reduced by a whole factor is made to cover the whole box, so that a stretched
    // drawing into it needs no second decode.
    if (file.info().reducible && !drawBound.isEmpty())
        need = need.expandedTo(drawBound.boundedTo(file.info().upright()));
    d.decoded = file.decode(need);
    // Only a JPEG's and a bitmap's headers are trusted for the size; other formats are decoded
    // whole, and what the decoder made is the picture (an icon's embedded PNG has its own size).
    d.natural
        = file.info().scalable || file.info().reducible ? file.info().upright() : d.decoded.size();
    return d;
}

} // namespace

quint64 decodeCount()
{
    return decodes.load();
}

Picture Picture::fromImage(const QImage& image)
{
    Picture picture;
    if (image.isNull())
        return picture;
    Data d;
    d.natural = image.size();
    d.decoded = image;
    picture.d_ = std::make_shared<const Data>(std::move(d));
    return picture;
}

Picture Picture::load(const QString& path, QSize drawBound)
{
    QByteArray head;
    {
        QFile file;
        openRegularFile(file, path); // a FIFO named like a picture would block open()
        head = file.read(64);
    }
    Picture picture;
    picture.d_ = std::make_shared<const Data>(metafileKind(head) != MetafileKind::None
            ? loadMetafile(path, drawBound)
            : loadRaster(path, drawBound));
    return picture;
}

QSize Picture::size() const
{
    return d_ ? d_->natural : QSize();
}

QImage Picture::render(QSize target) const
{
    if (!d_ || target.isEmpty())
        return {};
    const Data& d = *d_;
    if (covers(d.decoded.size(), target))
        return scaledTo(d.decoded, target);
    if (d.metafile) {
        if (QImage more = renderMore(d, target); !more.isNull())
            return drawable(std::move(more));
    } else if (d.raster && d.decoded.size() != d.natural) {
        if (const QImage more = decodeMore(d, target); !more.isNull())
            return scaledTo(more, target);
    }
    return scaledTo(d.decoded, target);
}

Picture Picture::coveringOnly(QSize bound) const
{
    if (!d_ || bound.isEmpty() || d_->decoded.isNull())
        return *this;
    const QSize have = d_->decoded.size();
    const double scale
        = std::max(double(bound.width()) / have.width(), double(bound.height()) / have.height());
    if (scale >= 1.0)
        return *this;
    const QSize cover(std::max(1, int(std::ceil(have.width() * scale - 1e-6))),
        std::max(1, int(std::ceil(have.height() * scale - 1e-6))));
    Data d = *d_;
    d.decoded = scaledTo(d_->decoded, cover);
    Picture smaller;
    smaller.d_ = std::make_shared<const Data>(std::move(d));
    return smaller;
}

qint64 Picture::memoryBytes() const
{
    return d_ ? d_->decoded.sizeInBytes() : 0;
}

} // namespace forms
