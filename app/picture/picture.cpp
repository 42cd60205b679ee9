// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/picture.h"

#include "app/forms/error.h"
#include "app/forms/regular_file.h"
#include "app/picture/file_stamp.h"
#include "app/picture/metafile.h"
#include "app/picture/raster_decoder.h"

#include <QFile>
#include <atomic>
#include <cmath>
#include <cstring>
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
    std::optional<FileStamp> stamp; // the file's stamp when it was decoded
    MemoryBudget budget; // where decoding more of it reserves its memory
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

// The most pixels a metafile is rendered with at load, each side, for a drawing of no bound
// ("Actual Size"), before its natural size is known; drawn at that size, a larger one is
// rendered again at it where the budget admits it (metafileRenderCost), else scaled up.
constexpr int largestMetafileSide = 8192;

// What holding `size` in 32-bit pixels takes.
qint64 pixelBytes(QSize size)
{
    return qint64(size.width()) * size.height() * 4;
}

MemoryBudget::Reservation reserveFor(const LoadTerms& terms, qint64 cost, const QString& path)
{
    std::optional<MemoryBudget::Reservation> reservation
        = terms.budget.reserve(cost, terms.purpose);
    if (reservation)
        return *std::move(reservation);
    if (terms.purpose == MemoryBudget::For::Ahead)
        throw Error(QStringLiteral("%1: decoding it would take %2 MB, too much to prepare ahead")
                        .arg(path)
                        .arg(cost >> 20));
    throw Error(QStringLiteral("%1: decoding it would take %2 MB, more than the %3 MB the "
                               "viewer decodes at once")
                    .arg(path)
                    .arg(cost >> 20)
                    .arg(terms.budget.capacity() >> 20));
}

// The smallest shrink of `have` with its proportions that still covers `bound`; `have` itself
// when it covers no more than that.
QImage coveringImage(const QImage& have, QSize bound)
{
    const QSize cover = coveringSize(have.size(), bound);
    if (cover == have.size())
        return have;
    if (have.depth() >= 32)
        return scaledTo(have, cover);
    // A narrow picture (palette indices, grey) is made 32-bit a band of rows at a time and
    // shrunk across in each band, so that its whole 32-bit copy (four times its size) is never
    // made; shrinking across mixes no rows, so the bands leave no seams.
    constexpr int bandRows = 256;
    QImage across;
    for (int top = 0; top < have.height(); top += bandRows) {
        const int rows = std::min(bandRows, have.height() - top);
        const QImage band
            = scaledTo(have.copy(0, top, have.width(), rows), QSize(cover.width(), rows));
        if (across.isNull())
            across = QImage(cover.width(), have.height(), band.format());
        for (int row = 0; row < rows; ++row)
            std::memcpy(across.scanLine(top + row), band.constScanLine(row),
                std::size_t(band.bytesPerLine()));
    }
    return scaledTo(across, cover);
}

// More pixels of a raster picture than were decoded at load, scaled to `need`, when the file
// still holds the same picture; a null image when it does not, or decoding fails.
QImage decodeMore(const Picture::Data& d, QSize need)
{
    try {
        RasterFile file(d.path);
        if (!(file.info() == *d.raster))
            return {};
        const QSize size = decodeSizeFor(file.info(), need.boundedTo(d.natural));
        const auto reservation = d.budget.reserve(
            decodeCost(file.info(), size) + pixelBytes(need), MemoryBudget::For::Show);
        if (!reservation)
            return {};
        ++decodes;
        const QImage more = file.decode(need.boundedTo(d.natural), &d.budget);
        return covers(more.size(), d.decoded.size()) ? scaledTo(more, need) : QImage();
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
    const auto reservation = d.budget.reserve(metafileRenderCost(target), MemoryBudget::For::Show);
    if (!reservation)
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

Picture::Data loadMetafile(const QString& path, QSize drawBound, const LoadTerms& terms)
{
    const QSize asked
        = (drawBound.isEmpty() ? QSize(largestMetafileSide, largestMetafileSide) : drawBound)
              .boundedTo(QSize(largestMetafileSide, largestMetafileSide));
    const auto reservation = reserveFor(terms, metafileRenderCost(asked), path);
    ++decodes;
    RenderedMetafile rendered = renderMetafile(path, asked, MetafileFit::Inside);
    const QSize natural = rendered.natural;
    if (natural.isEmpty())
        throw Error(QStringLiteral("%1: the metafile has no size").arg(path));
    if (qint64(natural.width()) * natural.height() > maxPicturePixels)
        throw TooLargeError(QStringLiteral("%1: the metafile's size %2x%3 is over the limit")
                                .arg(path)
                                .arg(natural.width())
                                .arg(natural.height()));
    if (rendered.pixels.isNull())
        throw Error(QStringLiteral("%1: the metafile gave no pixels").arg(path));
    Picture::Data d;
    d.natural = natural;
    d.path = path;
    d.metafile = true;
    d.decoded = terms.coveringOnly ? coveringImage(rendered.pixels, drawBound)
                                   : std::move(rendered.pixels);
    d.budget = terms.budget;
    return d;
}

Picture::Data loadRaster(const QString& path, QSize drawBound, const LoadTerms& terms)
{
    RasterFile file(path);
    Picture::Data d;
    d.path = path;
    d.raster = file.info();
    d.budget = terms.budget;
    if (const QSize drawn = terms.drawnSize ? terms.drawnSize(file.info().upright()) : QSize();
        !drawn.isEmpty())
        drawBound = drawn;
    QSize need = fittedSize(file.info().upright(), drawBound);
    // A bitmap reduced by a whole factor is made to cover the whole box, so that a stretched
    // drawing into it needs no second decode.
    if (file.info().reducible && !drawBound.isEmpty())
        need = need.expandedTo(drawBound.boundedTo(file.info().upright()));
    const qint64 cost = decodeCost(file.info(), decodeSizeFor(file.info(), need));
    // A decode over the bound of one picture fails in decode() with its own message.
    std::optional<MemoryBudget::Reservation> reservation;
    if (cost <= maxDecodeBytes)
        reservation = reserveFor(terms,
            std::min(
                cost + (terms.coveringOnly ? pixelBytes(drawBound) : 0), terms.budget.capacity()),
            path);
    ++decodes;
    // A JPEG is shrunk as its rows come where it can be: never held at its decoded size.
    std::optional<QImage> shrunk;
    if (terms.coveringOnly)
        shrunk = file.decodeCovering(need, drawBound);
    const bool shrunkWhileDecoded = shrunk.has_value();
    d.decoded = shrunkWhileDecoded ? *std::move(shrunk) : file.decode(need, &d.budget);
    // Only a JPEG's and a bitmap's headers are trusted for the size; other formats are decoded
    // whole, and what the decoder made is the picture (an icon's embedded PNG has its own size).
    d.natural
        = file.info().scalable || file.info().reducible ? file.info().upright() : d.decoded.size();
    if (terms.coveringOnly && !shrunkWhileDecoded)
        d.decoded = coveringImage(d.decoded, drawBound);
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

Picture Picture::load(const QString& path, QSize drawBound, const LoadTerms& terms)
{
    // Taken before anything is read: a file changed while it is decoded is told apart too.
    const auto stamp = FileStamp::of(path);
    QByteArray head;
    {
        QFile file;
        openRegularFile(file, path); // a FIFO named like a picture would block open()
        head = file.read(64);
    }
    Picture picture;
    Data d = metafileKind(head) != MetafileKind::None ? loadMetafile(path, drawBound, terms)
                                                      : loadRaster(path, drawBound, terms);
    d.stamp = stamp;
    picture.d_ = std::make_shared<const Data>(std::move(d));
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
    if (!covers(d.decoded.size(), target)) {
        if (d.metafile) {
            if (QImage more = renderMore(d, target); !more.isNull())
                return drawable(std::move(more));
        } else if (d.raster && d.decoded.size() != d.natural) {
            if (QImage more = decodeMore(d, target); !more.isNull())
                return more;
        }
    }
    // The scaled copy is memory in flight too; one that never fits is made all the same (a
    // target over the capacity is over the picture size bound).
    const auto reservation = d.budget.reserve(pixelBytes(target), MemoryBudget::For::Show);
    return scaledTo(d.decoded, target);
}

Picture Picture::drawnAt(QSize target) const
{
    QImage drawing = render(target);
    if (drawing.isNull())
        return *this;
    Data d = *d_;
    d.decoded = std::move(drawing);
    Picture picture;
    picture.d_ = std::make_shared<const Data>(std::move(d));
    return picture;
}

std::optional<QImage> Picture::fullFromSameFile() const
{
    if (!d_)
        return QImage();
    const Data& d = *d_;
    if (d.decoded.size() == d.natural)
        return drawable(d.decoded);
    const auto unchanged = [&d] { return d.stamp && FileStamp::of(d.path) == d.stamp; };
    if (!unchanged())
        return std::nullopt;
    QImage more = d.metafile ? renderMore(d, d.natural)
        : d.raster           ? decodeMore(d, d.natural)
                             : QImage();
    if (!unchanged())
        return std::nullopt;
    if (more.size() != d.natural)
        return QImage(); // never what was decoded, enlarged
    return drawable(std::move(more));
}

qint64 Picture::memoryBytes() const
{
    return d_ ? d_->decoded.sizeInBytes() : 0;
}

} // namespace forms
