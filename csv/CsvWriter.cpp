#include "csv/CsvWriter.h"

#include "csv/FormulaGuard.h"

namespace CsvWriter {

QByteArray field(const QVariant& value)
{
    if (value.isNull())
        return QByteArray();
    const QByteArray text = FormulaGuard::guarded(value.toString()).toUtf8();
    const bool quoted = text.isEmpty() || text.contains(',') || text.contains('"') || text.contains('\r')
        || text.contains('\n');
    if (!quoted)
        return text;
    QByteArray inQuotes = text;
    inQuotes.replace('"', "\"\"");
    return '"' + inQuotes + '"';
}

QByteArray line(const QVector<QVariant>& values)
{
    // An empty line is no row to a reader: a lone empty value is written as one.
    if (values.size() == 1 && values.constFirst().isNull())
        return "\"\"\r\n";
    QByteArray bytes;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            bytes += ',';
        bytes += field(values.at(i));
    }
    return bytes + "\r\n";
}

}
