#include "particulars/DateSpelling.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

namespace DateSpelling {

namespace {

// Month-first before day-first: the order ties are settled in.
const QStringList& formats()
{
    static const QStringList known{
        QStringLiteral("M/d/yyyy"), QStringLiteral("MM/dd/yyyy"), QStringLiteral("M/d/yy"), QStringLiteral("MM/dd/yy"),
        QStringLiteral("M-d-yyyy"), QStringLiteral("MM-dd-yyyy"),
        QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/MM/dd"),
        QStringLiteral("d/M/yyyy"), QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yy"), QStringLiteral("dd/MM/yy"),
        QStringLiteral("d.M.yyyy"), QStringLiteral("dd.MM.yyyy"),
        QStringLiteral("MMMM d, yyyy"), QStringLiteral("MMM d, yyyy"), QStringLiteral("MMM. d, yyyy"),
        QStringLiteral("MMMM d yyyy"), QStringLiteral("MMM d yyyy"),
        QStringLiteral("d MMMM yyyy"), QStringLiteral("d MMM yyyy"), QStringLiteral("d-MMM-yyyy"),
        QStringLiteral("dddd, MMMM d, yyyy"), QStringLiteral("ddd, MMMM d, yyyy"), QStringLiteral("ddd, MMM d, yyyy"),
    };
    return known;
}

bool dayFirst(const QString& format)
{
    return format.startsWith(QLatin1Char('d')) && !format.startsWith(QLatin1String("ddd"));
}

// The format a text is written in exactly (spelled back the same), from those given.
QStringList fitting(const QString& text)
{
    QStringList fits;
    const QLocale english = QLocale::c();
    for (const QString& format : formats()) {
        const QDate date = english.toDate(text, format);
        // Two-digit years stand for this century.
        if (date.isValid() && english.toString(date, format).compare(text, Qt::CaseInsensitive) == 0)
            fits << format;
    }
    return fits;
}

}

QString mostUsed(const QStringList& dates)
{
    QHash<QString, int> votes;
    for (const QString& date : dates) {
        for (const QString& format : fitting(date.trimmed()))
            ++votes[format];
    }
    QString best;
    for (const QString& format : formats()) {
        if (votes.value(format) > votes.value(best))
            best = format;
    }
    return best;
}

QDate read(const QString& text, const QString& preferred, QString* format)
{
    // A map may print the weekday or a full stop after it; commas and spaces vary with the font.
    QString cleaned = text.simplified();
    cleaned.replace(QRegularExpression(QStringLiteral("\\s*,\\s*")), QStringLiteral(", "));
    cleaned.remove(QRegularExpression(QStringLiteral("[.;:]+$")));
    const QStringList fits = fitting(cleaned);
    if (fits.isEmpty())
        return QDate();
    QString chosen = fits.first();
    if (fits.contains(preferred)) {
        chosen = preferred;
    } else if (!preferred.isEmpty()) {
        // A text that fits both orders is read in the order the library writes.
        for (const QString& fit : fits) {
            if (dayFirst(fit) == dayFirst(preferred)) {
                chosen = fit;
                break;
            }
        }
    }
    if (format)
        *format = chosen;
    QDate date = QLocale::c().toDate(cleaned, chosen);
    if (chosen.endsWith(QLatin1String("/yy")) && date.year() < 2000)
        date = date.addYears(100);
    return date;
}

QString spell(const QDate& date, const QString& format)
{
    return QLocale::c().toString(date, format);
}

}
