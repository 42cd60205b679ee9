// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace forms {

// A file list's pattern: wildcards ('*' any run, '?' one character) separated by ";",
// letters matched without regard to case. A name is listed when any one of them matches.
class NamePattern
{
public:
    explicit NamePattern(const QString& pattern);
    bool matches(const QString& name) const;

private:
    // Whether `name` ends with one of endings_; `decided` false when its end is not plain
    // ASCII, which the full match then settles.
    bool matchesEnding(QStringView name, bool* decided) const;

    QStringList wildcards_; // case-folded
    // When every wildcard is a '*' and a plain ending ("*.jpg"), as the filters' are: the
    // endings, without their '*', and the longest one's length.
    QStringList endings_;
    qsizetype longestEnding_ = 0;
};

// Natural order as a person expects it: letter case ignored, runs of digits compared as
// numbers ("img2" before "img10"); ties broken by the plain text so the order is total.
bool naturalLess(const QString& a, const QString& b);
// Sorts in natural order; faster than sorting with naturalLess on long lists.
void naturalSort(QStringList& names);

} // namespace forms
