/*
 * Reads hand-typed values into a Reading that tells Read, Empty and Unreadable apart. Each public
 * reader trims the text, returns an Empty reading for blank text and an Unreadable one for
 * anything its rules reject. Decimals go through readDecimal, which takes a point or a comma.
 * Dates try three patterns in turn and leave QDate to reject days that do not exist. The patterns
 * are function-local statics, built once on first use.
 */
#include "dogs/FreeText.h"

#include <QRegularExpression>

namespace FreeText {

namespace {

template <typename Value>
Reading<Value> read(Value value)
{
    return {State::Read, value};
}

template <typename Value>
Reading<Value> unreadable()
{
    return {State::Unreadable, Value{}};
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A decimal number written with a point or a comma, without sign or exponent: digits, then
// perhaps a separator and more digits. Read by hand rather than matched against a pattern, since
// a dog's thousands of runs each have several of them.
bool readDecimal(const QString& text, double& value)
{
    qsizetype at = 0;
    while (at < text.size() && isAsciiDigit(text[at]))
        ++at;
    // No leading digit, as in ".5" or "-1", fails.
    if (at == 0)
        return false;
    if (at < text.size()) {
        if (text[at] != QLatin1Char('.') && text[at] != QLatin1Char(','))
            return false;
        // decimals marks where the digits after the separator start. Having none there, as in
        // "35.", or anything after them, as in "35.2s", fails.
        const qsizetype decimals = ++at;
        while (at < text.size() && isAsciiDigit(text[at]))
            ++at;
        if (at == decimals || at != text.size())
            return false;
    }
    QString pointed = text;
    pointed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = pointed.toDouble(&ok);
    return ok;
}

int fullYear(int year, int digits)
{
    if (digits != 2)
        return year;
    // Two-digit years only: "24" gives 2024, "70" gives 1970.
    return year < 70 ? 2000 + year : 1900 + year;
}

}

Reading<double> seconds(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QRegularExpression minutesAndSeconds(QStringLiteral("^([0-9]+):([0-5][0-9]([.,][0-9]+)?)$"));
    double value = 0;
    if (trimmed.contains(QLatin1Char(':'))) {
        const QRegularExpressionMatch match = minutesAndSeconds.match(trimmed);
        double secondsPart = 0;
        bool minutesRead = false;
        // With no match minutesRead stays false and the text is unreadable. A minutes count too
        // large for qint64 fails the same way.
        const qint64 minutes = match.hasMatch() ? match.captured(1).toLongLong(&minutesRead) : 0;
        if (!minutesRead || !readDecimal(match.captured(2), secondsPart))
            return unreadable<double>();
        // "1:02,50" gives 1 * 60 + 2.5 = 62.5 seconds.
        value = double(minutes) * 60 + secondsPart;
    } else if (!readDecimal(trimmed, value)) {
        return unreadable<double>();
    }
    // A time of zero is a time nobody ran: it would make any speed infinite.
    if (value <= 0)
        return unreadable<double>();
    return read(value);
}

Reading<Outcome> outcome(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word.isEmpty())
        return {};
    // Compared after lower-casing, so "Yes" and "NQ" are read as well.
    if (word == QLatin1String("q") || word == QLatin1String("yes") || word == QLatin1String("1"))
        return read(Outcome::Qualified);
    if (word == QLatin1String("nq") || word == QLatin1String("no") || word == QLatin1String("0"))
        return read(Outcome::NotQualified);
    if (word == QLatin1String("e"))
        return read(Outcome::Eliminated);
    return unreadable<Outcome>();
}

Reading<int> placement(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word.isEmpty())
        return {};
    // The word is already lower case, so "1ST" matches.
    static const QRegularExpression placing(QStringLiteral("^([0-9]{1,4})(st|nd|rd|th)?$"));
    const QRegularExpressionMatch match = placing.match(word);
    if (!match.hasMatch())
        return unreadable<int>();
    // At most four digits, so toInt cannot overflow. "0" or "0th" is below 1 and unreadable.
    const int place = match.captured(1).toInt();
    if (place < 1)
        return unreadable<int>();
    const QString suffix = match.captured(2);
    if (!suffix.isEmpty()) {
        // 1st, 2nd, 3rd, but 11th, 12th, 13th.
        const int lastTwo = place % 100;
        const int last = place % 10;
        QString fitting = QStringLiteral("th");
        if (lastTwo < 11 || lastTwo > 13) {
            if (last == 1)
                fitting = QStringLiteral("st");
            else if (last == 2)
                fitting = QStringLiteral("nd");
            else if (last == 3)
                fitting = QStringLiteral("rd");
        }
        if (suffix != fitting)
            return unreadable<int>();
    }
    return read(place);
}

Reading<QDate> courseDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QRegularExpression monthDayYear(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{2}|[0-9]{4})$"));
    static const QRegularExpression yearMonthDay(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    static const QRegularExpression dayMonthYear(QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{2}|[0-9]{4})$"));
    int year = 0, month = 0, day = 0;
    if (const QRegularExpressionMatch match = monthDayYear.match(trimmed); match.hasMatch()) {
        month = match.captured(1).toInt();
        day = match.captured(2).toInt();
        // capturedLength tells fullYear whether two or four digits were typed.
        year = fullYear(match.captured(3).toInt(), match.capturedLength(3));
    } else if (const QRegularExpressionMatch match = yearMonthDay.match(trimmed); match.hasMatch()) {
        year = match.captured(1).toInt();
        month = match.captured(2).toInt();
        day = match.captured(3).toInt();
    } else if (const QRegularExpressionMatch match = dayMonthYear.match(trimmed); match.hasMatch()) {
        day = match.captured(1).toInt();
        month = match.captured(2).toInt();
        year = fullYear(match.captured(3).toInt(), match.capturedLength(3));
    } else {
        return unreadable<QDate>();
    }
    // QDate rejects what the patterns let through but no calendar has, such as 2/30/2024 or month
    // 13.
    const QDate date(year, month, day);
    if (!date.isValid())
        return unreadable<QDate>();
    return read(date);
}

Reading<double> number(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    double value = 0;
    // No sign is accepted, so a number is never below zero.
    if (!readDecimal(trimmed, value))
        return unreadable<double>();
    return read(value);
}

}
