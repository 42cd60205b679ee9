// SPDX-License-Identifier: GPL-2.0-or-later
#include "fileops/picfolder_art.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Paints the dialog's two pictures into in-memory images. Both go through drawFolder, which leaves
// its own pen and brush set on the painter, so each caller chooses its colours after that call.
const QColor folderYellow(255, 214, 64);
const QColor folderEdge(150, 110, 0);

// A folder icon with its tab, filling `box`.
void drawFolder(QPainter& p, const QRectF& box)
{
    // The tab takes 22% of the height: 6.16 of the 28-pixel icon, 3.52 of the 16-pixel ones.
    const double tab = box.height() * 0.22;
    QPainterPath back;
    back.moveTo(box.left(), box.top() + tab);
    back.lineTo(box.left(), box.top());
    back.lineTo(box.left() + box.width() * 0.4, box.top());
    back.lineTo(box.left() + box.width() * 0.48, box.top() + tab);
    back.closeSubpath();
    p.setPen(QPen(folderEdge, 1));
    p.setBrush(folderYellow.darker(115));
    p.drawPath(back);
    // The body is painted after the tab so that its top edge closes the tab's lower side.
    p.setBrush(folderYellow);
    p.drawRect(QRectF(box.left(), box.top() + tab, box.width(), box.height() - tab));
}

} // namespace

QImage folderWithPicture()
{
    QImage image(36, 29, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline on whole pixels and inside the 36 x 29
    // image.
    drawFolder(p, QRectF(0.5, 0.5, 35, 28));
    // The picture on the folder: sky, sun, a green hill.
    const QRectF frame(9.5, 10.5, 20, 14);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(120, 190, 255));
    p.drawRect(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 80));
    p.drawEllipse(QPointF(25, 14), 2.2, 2.2);
    QPainterPath hill;
    hill.moveTo(frame.bottomLeft());
    // The curve only leans towards its control point: from y 24.5 with the control at 13.5, the
    // hill peaks at 19.
    hill.quadTo(QPointF(frame.left() + 8, frame.top() + 3), QPointF(frame.right(), frame.bottom()));
    hill.closeSubpath();
    p.setBrush(QColor(40, 150, 60));
    p.drawPath(hill);
    return image;
}

QImage categoryFolders()
{
    QImage image(117, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(8);
    p.setFont(font);
    // The names repeat the strings of categoryName, so a renamed category has to change in both
    // places.
    const struct
    {
        const char* name;
        int column, row;
    } folders[] = { { "For Work", 0, 0 }, { "Future Use", 1, 0 }, { "HomePage", 2, 0 },
        { "Personal", 0, 1 }, { "Temp", 1, 1 } };
    for (const auto& f : folders) {
        // Three columns of 39 and two rows of 35 fill the 117 x 70 image exactly.
        const QRectF cell(f.column * 39.0, f.row * 35.0, 39, 35);
        drawFolder(p, QRectF(cell.center().x() - 10, cell.top() + 3, 20, 16));
        // A name wider than its cell is drawn narrower.
        const QString name = QString::fromLatin1(f.name);
        const double wide = p.fontMetrics().horizontalAdvance(name);
        // A 74-pixel name gets 37 / 74 = 0.5; the cap of 1.0 keeps short names from being
        // stretched.
        const double squeeze = std::min(1.0, (cell.width() - 2) / wide);
        p.save();
        // The origin moves to the middle of the cell first, so the scaling narrows the name evenly
        // from both sides.
        p.translate(cell.center().x(), cell.top() + 26);
        p.scale(squeeze, 1);
        p.setPen(Qt::black);
        p.drawText(QRectF(-wide / 2, -6, wide, 12), Qt::AlignCenter, name);
        p.restore();
    }
    return image;
}
