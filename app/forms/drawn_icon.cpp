// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/drawn_icon.h"

#include <QIconEngine>
#include <QPixmap>
#include <optional>
#include <utility>

namespace forms {

namespace {

// Answers from an icon of the drawing at its natural size alone wherever that is what an icon
// of both ratios would give (its natural size at a pixel ratio of 1); everything else goes to
// the icon of both ratios, drawn when first asked for.
class DrawnIconEngine : public QIconEngine
{
public:
    DrawnIconEngine(int side, std::function<void(QPainter&)> draw)
        : side_(side)
        , draw_(std::move(draw))
    { }
    DrawnIconEngine(const DrawnIconEngine&) = default;
    DrawnIconEngine& operator=(const DrawnIconEngine&) = delete;
    ~DrawnIconEngine() override = default;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1;
        icon(rect.size(), ratio).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon(size, 1).actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon(size, 1).pixmap(size, 1, mode, state);
    }
    // `size` in device pixels, as QIcon asks.
    QPixmap scaledPixmap(
        const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon(size, scale).pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return both().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("lumora-drawn-icon"); }
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }
    bool isNull() override { return false; }

private:
    QPixmap drawn(int ratio) const
    {
        QPixmap pixmap(side_ * ratio, side_ * ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        draw_(painter);
        painter.end();
        pixmap.setDevicePixelRatio(ratio);
        return pixmap;
    }
    QIcon& icon(const QSize& size, qreal ratio)
    {
        if (ratio != 1 || size != QSize(side_, side_))
            return both();
        if (!natural_)
            natural_ = QIcon(drawn(1));
        return *natural_;
    }
    QIcon& both()
    {
        if (!both_) {
            both_.emplace();
            for (const int ratio : { 1, 2 })
                both_->addPixmap(drawn(ratio));
        }
        return *both_;
    }

    int side_;
    std::function<void(QPainter&)> draw_;
    std::optional<QIcon> natural_; // the natural size at a pixel ratio of 1 alone
    std::optional<QIcon> both_; // both ratios, as the icon always was
};

} // namespace

QIcon drawnIcon(int side, std::function<void(QPainter&)> draw)
{
    return QIcon(new DrawnIconEngine(side, std::move(draw)));
}

} // namespace forms
