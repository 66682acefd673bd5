/*
 * Adds and removes the single quote that keeps a value from running as a spreadsheet formula,
 * using one test in both directions so that a written value reads back unchanged.
 */
#include "csv/FormulaGuard.h"

#include <QRegularExpression>

namespace FormulaGuard {

namespace {

const QChar quote = QLatin1Char('\'');

bool isPlainNumber(const QString& value)
{
    // Matches values such as "-3", "+1.5", ".5", "1,5" and "-2e10", which start like formulas but
    // are left as they are.
    static const QRegularExpression number(
        QStringLiteral("\\A[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?\\z"));
    return number.match(value).hasMatch();
}

bool startsLikeFormula(const QString& value)
{
    if (value.isEmpty())
        return false;
    const QChar first = value.front();
    const bool formulaStart = first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
        || first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r');
    return formulaStart && !isPlainNumber(value);
}

// Whether guarded() puts a quote before the value.
bool needsQuote(const QString& value)
{
    qsizetype quotes = 0;
    // Leading quotes are skipped before the test: "'=1" is guarded as "''=1", and unguarded
    // removes one quote to give "'=1" back.
    while (quotes < value.size() && value.at(quotes) == quote)
        ++quotes;
    return startsLikeFormula(value.mid(quotes));
}

}

QString guarded(const QString& value)
{
    return needsQuote(value) ? quote + value : value;
}

QString unguarded(const QString& cell)
{
    if (cell.startsWith(quote) && needsQuote(cell.mid(1)))
        return cell.mid(1);
    return cell;
}

}
