#include "app/forms/name_match.h"

namespace forms {

namespace {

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
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

NamePattern::NamePattern(const QString& pattern)
{
    for (const QString& part : pattern.split(';', Qt::SkipEmptyParts)) {
        const QString wildcard = part.trimmed().toCaseFolded();
        if (!wildcard.isEmpty())
            wildcards_.append(wildcard);
    }
}

bool NamePattern::matches(const QString& name) const
{
    const QString folded = name.toCaseFolded();
    for (const QString& wildcard : wildcards_)
        if (wildcardMatch(wildcard, folded))
            return true;
    return false;
}

bool naturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Compare the digit runs as numbers: skip leading zeros, then longer is larger,
            // then digit by digit.
            qsizetype si = i, sj = j;
            while (si < a.size() && a[si] == '0')
                ++si;
            while (sj < b.size() && b[sj] == '0')
                ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k])
                    return a[si + k] < b[sj + k];
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;
}

} // namespace forms
