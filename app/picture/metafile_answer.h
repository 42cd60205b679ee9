// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The one answer the lumora-metafile helper writes on its standard output, and the size it
// renders at; shared by the viewer, which reads the answer, and the helper, which writes it.
//
//   LMF2 OK <natural width> <natural height> <width> <height>\n
//       then width x height pixels, 4 bytes each (QImage::Format_RGB32), rows top down
//   LMF2 ERR <reason>\n
//
// The natural size is in pixels at 96 dpi.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <variant>

namespace forms {

enum class MetafileFit { Exact, Inside };

// The size a picture of `natural` size is rendered at when `asked` for: `asked` itself
// (Exact), or `natural` shrunk into `asked` with its proportions, each side rounded up and
// never enlarged (Inside). An empty `asked` gives the natural size either way.
QSize metafilePixelSize(QSize natural, QSize asked, MetafileFit fit);

// The first line of an answer with pixels, and of a refusal.
struct MetafileAnswer
{
    QSize natural;
    QSize pixels;
};
QByteArray answerLine(const MetafileAnswer& answer);
QByteArray refusalLine(const QString& reason);

// The longest first line an answer may have, its '\n' included.
inline constexpr qsizetype maxAnswerLine = 1024;

// The helper sends its pixels in pieces of this many bytes and gives back the memory of each
// once it is sent.
inline constexpr qsizetype answerPieceBytes = 8 << 20;

// What a first line (without its '\n') says: the sizes, the helper's reason for refusing,
// or nothing usable (std::monostate).
std::variant<std::monostate, MetafileAnswer, QString> readAnswerLine(const QByteArray& line);

} // namespace forms
