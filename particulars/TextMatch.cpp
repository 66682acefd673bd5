/*
 * Scores how alike two texts are by edit distance, after keeping only their letters and digits in
 * lower case. The distance is scaled by the longer text's length, so identical texts score 1 and
 * an empty side scores 0. similarity compares two texts directly; closest scans a list for the
 * value that scores highest, skipping values below a minimum length or too different in length.
 */
#include "particulars/TextMatch.h"

#include <QVector>

#include <algorithm>

namespace TextMatch {

namespace {

QString letters(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            kept += c.toLower();
    }
    return kept;
}

int editDistance(const QString& a, const QString& b)
{
    // Only two rows of the table are kept: row i holds the distances from a's first i characters
    // to each prefix of b. After the last swap, previous holds the final row.
    QVector<int> previous(b.size() + 1), current(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int change = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({change, previous[j] + 1, current[j - 1] + 1});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

double alike(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    // For example, "abcd" against "abxd" has distance 1 over a longer length of 4, giving 0.75.
    return 1.0 - double(editDistance(a, b)) / double(std::max(a.size(), b.size()));
}

}

double similarity(const QString& a, const QString& b)
{
    return alike(letters(a), letters(b));
}

Best closest(const QString& text, const QStringList& values, int shortest)
{
    const QString read = letters(text);
    Best best;
    for (const QString& value : values) {
        const QString known = letters(value);
        if (known.size() < shortest)
            continue;
        // Lengths too far apart cannot come close: skip the work.
        if (std::abs(int(known.size()) - int(read.size())) > std::max(known.size(), read.size()) / 4 + 1)
            continue;
        const double same = alike(read, known);
        // Strict comparison keeps the earliest of equal scores, and a score of 0 is never taken,
        // so best.value then stays empty.
        if (same > best.similarity) {
            best.value = value;
            best.similarity = same;
        }
    }
    return best;
}

}
