// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/picture/metafile_answer.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace forms {

namespace {

// Writes the first line of an answer and reads it back, and works out the size to render at. One
// side builds the line with answerLine or refusalLine, the other takes it apart with
// readAnswerLine, so both depend on these prefixes and on the order of the four numbers. The
// writers end the line with '\n', which the reader expects to be gone already.
const QByteArray okPrefix = "LMF2 OK ";
const QByteArray refusalPrefix = "LMF2 ERR ";

} // namespace

QSize metafilePixelSize(QSize natural, QSize asked, MetafileFit fit)
{
    if (asked.isEmpty() || natural.isEmpty())
        return natural;
    if (fit == MetafileFit::Exact)
        return asked;
    // For 300 x 200 asked into 100 x 100 the scale is 1/3, which gives 100 x 67. The 1.0 in the
    // list is what prevents enlarging.
    const double scale = std::min({ 1.0, double(asked.width()) / natural.width(),
        double(asked.height()) / natural.height() });
    // Rounded up, so a picture drawn at the fitted size never falls a pixel short; the small
    // allowance keeps an exact product from rounding up by its last bit.
    const auto up
        = [scale](int length) { return std::max(1, int(std::ceil(length * scale - 1e-6))); };
    return QSize(up(natural.width()), up(natural.height()));
}

QByteArray answerLine(const MetafileAnswer& answer)
{
    return okPrefix + QByteArray::number(answer.natural.width()) + ' '
        + QByteArray::number(answer.natural.height()) + ' '
        + QByteArray::number(answer.pixels.width()) + ' '
        + QByteArray::number(answer.pixels.height()) + '\n';
}

QByteArray refusalLine(const QString& reason)
{
    QByteArray text = reason.toUtf8();
    // A line break inside the reason would end the answer's first line too early.
    text.replace('\n', ' ').replace('\r', ' ');
    // The cut leaves room for the prefix and the '\n', so the whole line stays within
    // maxAnswerLine bytes.
    return refusalPrefix + text.left(maxAnswerLine - refusalPrefix.size() - 1) + '\n';
}

std::variant<std::monostate, MetafileAnswer, QString> readAnswerLine(const QByteArray& line)
{
    if (line.startsWith(refusalPrefix))
        return QString::fromUtf8(line.mid(refusalPrefix.size()));
    if (!line.startsWith(okPrefix))
        return {};
    const QList<QByteArray> fields = line.mid(okPrefix.size()).split(' ');
    if (fields.size() != 4)
        return {};
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = fields[i].toInt(&ok);
        if (!ok || numbers[i] <= 0)
            return {};
    }
    return MetafileAnswer { QSize(numbers[0], numbers[1]), QSize(numbers[2], numbers[3]) };
}

} // namespace forms
