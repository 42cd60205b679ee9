// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/forms/name_match.h"

#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace forms {

namespace {

// Compares UTF-16 units exactly, so both sides must be case-folded already. The whole name has to
// match, not a part of it.
bool wildcardMatch(QStringView pattern, QStringView name)
{
    // Iterative matching with one backtrack point for the last '*': linear in practice
    // and never recursive.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star matches nothing at first: p moves past it while n stays, and both places
            // are kept for a later retry.
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // On a mismatch the last star takes one more character and matching resumes just after
            // it. With "*ab" and "aab", 'b' fails against the second 'a', so the star takes the
            // first 'a' and "ab" then matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can match nothing, may remain: "a*" matches "a",
    // "a?" does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

NamePattern::NamePattern(const QString& pattern)
{
    for (const QString& part : pattern.split(';', Qt::SkipEmptyParts)) {
        // Blanks around a part are dropped: "*.jpg; *.PNG" gives "*.jpg" and "*.png". A pattern
        // with no usable part leaves the list empty, and matches() is then false for every name.
        const QString wildcard = part.trimmed().toCaseFolded();
        if (!wildcard.isEmpty())
            wildcards_.append(wildcard);
    }
    const auto isEnding = [](const QString& w) {
        return w.size() > 1 && w.front() == '*' && !w.sliced(1).contains('*')
            && !w.sliced(1).contains('?');
    };
    // All or nothing, because matchesEnding() answers for the whole pattern: a single "a*.jpg" or
    // lone "*" among the wildcards leaves endings_ empty and sends every name to the full match.
    if (!wildcards_.isEmpty() && std::all_of(wildcards_.begin(), wildcards_.end(), isEnding)) {
        for (const QString& wildcard : wildcards_) {
            endings_.append(wildcard.sliced(1));
            longestEnding_ = std::max(longestEnding_, wildcard.size() - 1);
        }
    }
}

bool NamePattern::matchesEnding(QStringView name, bool* decided) const
{
    // Only the name's last letters are folded; when they are plain ASCII, folding them alone
    // gives the same letters as folding the whole name would.
    *decided = false;
    // The longest ending's length is enough for all of them: for "*.jpg;*.jpeg" it is 5, so
    // "PHOTO.JPG" is cut to "O.JPG", folded and found to end with ".jpg".
    const QStringView tail = name.right(std::min(name.size(), longestEnding_));
    QVarLengthArray<char16_t, 32> folded(tail.size());
    for (qsizetype i = 0; i < tail.size(); ++i) {
        const char16_t u = tail[i].unicode();
        // Folding can turn a letter outside ASCII into a plain one (the Kelvin sign U+212A becomes
        // "k"), so such a tail is left undecided rather than refused.
        if (u >= 0x80)
            return false;
        folded[i] = u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
    }
    *decided = true;
    const QStringView end(folded.data(), folded.size());
    return std::any_of(endings_.begin(), endings_.end(),
        [&](const QString& ending) { return end.endsWith(ending); });
}

bool NamePattern::matches(const QString& name) const
{
    if (!endings_.isEmpty()) {
        bool decided = false;
        const bool matched = matchesEnding(name, &decided);
        if (decided)
            return matched;
    }
    // A plain ASCII name, as most are, is folded on the stack; others by Qt's full folding.
    QVarLengthArray<char16_t, 128> ascii;
    QString full;
    // Only a view: the buffer it points into, ascii or full, is declared out here so that it
    // outlives the branch that fills it.
    QStringView folded;
    if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        ascii.resize(name.size());
        std::transform(name.begin(), name.end(), ascii.begin(), [](QChar c) {
            const char16_t u = c.unicode();
            return u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
        });
        folded = QStringView(ascii.data(), ascii.size());
    } else {
        full = name.toCaseFolded();
        folded = full;
    }
    for (const QString& wildcard : wildcards_)
        if (wildcardMatch(wildcard, folded))
            return true;
    return false;
}

namespace {

// Natural comparison of two names already case-folded.
int compareFolded(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Digit runs compare as numbers: leading zeros skipped, then the longer run
            // is larger, then digit by digit.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Comparing lengths first avoids converting to an integer, so a run of any length
            // cannot overflow. For "img02" and "img10" the runs left are "2" and "10", and the
            // shorter is less.
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            for (; i < ei; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            // Equal numbers count as equal here even when their zeros differ, as in "a01" and
            // "a1"; the callers break that tie.
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one name is used up, and the one with nothing left comes first: "img" before
    // "img2".
    const qsizetype restA = a.size() - i, restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

} // namespace

bool naturalLess(const QString& a, const QString& b)
{
    const int order = compareFolded(a.toCaseFolded(), b.toCaseFolded());
    return order != 0 ? order < 0 : a < b;
}

void naturalSort(QStringList& names)
{
    // Each name is folded once, not at every comparison.
    struct Keyed
    {
        QString folded;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(names.size()));
    for (QString& name : names)
        keyed.push_back({ name.toCaseFolded(), std::move(name) });
    // Must give the same order as naturalLess(), the tie on the unfolded name included.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
        const int order = compareFolded(x.folded, y.folded);
        return order != 0 ? order < 0 : x.name < y.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[static_cast<size_t>(i)].name);
}

} // namespace forms
