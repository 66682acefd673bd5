/*
 * Reads every row of Courses once, counting how often each trimmed, non-empty value appears in
 * each listed column and keeping the Date texts as typed; the counts then order each column's
 * values.
 */
#include "particulars/LibraryVocabulary.h"

#include <QSqlQuery>

#include <algorithm>

const QStringList& LibraryVocabulary::columns()
{
    static const QStringList names{QStringLiteral("Judge"), QStringLiteral("Lvl"), QStringLiteral("Event"),
                                   QStringLiteral("Club"), QStringLiteral("Sanction"), QStringLiteral("Facility"),
                                   QStringLiteral("Surface")};
    return names;
}

LibraryVocabulary LibraryVocabulary::fromDatabase(const QSqlDatabase& database)
{
    LibraryVocabulary vocabulary;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // The select lists columns() in order and then Date, so query value i belongs to columns()[i]
    // and the Date sits at index columns().size().
    if (!query.exec(QStringLiteral("select %1, Date from Courses").arg(columns().join(QLatin1Char(',')))))
        return vocabulary;
    QList<QHash<QString, int>> uses(columns().size());
    while (query.next()) {
        for (int i = 0; i < columns().size(); ++i) {
            const QString value = query.value(i).toString().trimmed();
            if (!value.isEmpty())
                ++uses[i][value];
        }
        const QString date = query.value(columns().size()).toString().trimmed();
        if (!date.isEmpty())
            vocabulary.dates << date;
    }
    for (int i = 0; i < columns().size(); ++i) {
        QStringList values = uses[i].keys();
        std::sort(values.begin(), values.end(), [&](const QString& a, const QString& b) {
            // More uses come first and ties go alphabetically, so "Smith" used 5 times precedes
            // "Jones" used 3, and two values used twice each are sorted by text.
            return uses[i][a] != uses[i][b] ? uses[i][a] > uses[i][b] : a < b;
        });
        vocabulary.values.insert(columns()[i], values);
    }
    return vocabulary;
}
