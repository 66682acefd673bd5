#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// A CSV file as mdbtools' mdb-export writes it: fields separated by commas, rows by line breaks,
// text in double quotes with a quote inside written twice, line breaks kept inside quotes. A
// field keeps whether it was quoted: an empty field without quotes is how a NULL is written.
struct CsvField
{
    QByteArray text;
    bool quoted = false;
};
using CsvRow = QList<CsvField>;

inline QList<CsvRow> parseCsv(const QByteArray& bytes)
{
    QList<CsvRow> rows;
    CsvRow row;
    CsvField field;
    bool inQuotes = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (inQuotes) {
            if (c == '"' && i + 1 < bytes.size() && bytes.at(i + 1) == '"') {
                field.text += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field.text += c;
            }
            continue;
        }
        if (c == '"') {
            inQuotes = true;
            field.quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            row.append(field);
            field = CsvField();
            fieldStarted = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')) {
            if (c == '\r')
                ++i;
            row.append(field);
            rows.append(row);
            row.clear();
            field = CsvField();
            fieldStarted = false;
        } else {
            field.text += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

inline QList<CsvRow> readCsv(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? parseCsv(file.readAll()) : QList<CsvRow>();
}
