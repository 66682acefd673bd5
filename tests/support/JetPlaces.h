#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Places in a Jet 4 file as makeJet4Library() writes it, for damaging one value or row of it in a
// test: pages of 4096 bytes; a table's definition on its own page (Courses on page 3, DogData on
// page 4) with a 25-byte entry per column from byte 63; its rows on data pages that name that page;
// memos longer than the row holds on pages of their own. Offsets are from the file's start.
namespace JetPlaces {

constexpr qsizetype PageSize = 4096;
constexpr int CoursesDefinition = 3;
constexpr int DogDataDefinition = 4;

inline quint32 numberAt(const QByteArray& file, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | quint8(file.at(at + i));
    return value;
}

inline void putNumber(QByteArray& file, qsizetype at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file[at + i] = char(quint8(value >> (8 * i)));
}

struct Row
{
    qsizetype start = -1;
    qsizetype length = 0;
};

// Row `number` (from 1) of the table, in the order the pages hold them; start -1 if there is none.
inline Row tableRow(const QByteArray& file, int definitionPage, int number)
{
    int seen = 0;
    for (qsizetype page = PageSize; page + PageSize <= file.size(); page += PageSize) {
        if (file.at(page) != 0x01 || numberAt(file, page + 4, 4) != quint32(definitionPage))
            continue;
        const int rows = int(numberAt(file, page + 12, 2));
        for (int row = 0; row < rows; ++row) {
            if (++seen != number)
                continue;
            const qsizetype start = numberAt(file, page + 14 + 2 * row, 2) & 0x1FFF;
            const qsizetype end = row == 0 ? PageSize : numberAt(file, page + 12 + 2 * row, 2) & 0x1FFF;
            return {page + start, end - start};
        }
    }
    return {};
}

// Where the row keeps the start of its variable-length column `variable` (counted among those
// columns only; one past the last is where the last one ends): a 16-bit offset from the row's start.
inline qsizetype variableOffsetAt(const QByteArray& file, const Row& row, int variable)
{
    const int columns = int(numberAt(file, row.start, 2));
    const qsizetype nullMask = (columns + 7) / 8;
    return row.start + row.length - 1 - nullMask - 3 - 2 * variable;
}

// The value of variable-length column `variable` of the row: where it starts in the file.
inline qsizetype variableValueAt(const QByteArray& file, const Row& row, int variable)
{
    return row.start + numberAt(file, variableOffsetAt(file, row, variable), 2);
}

// The row of a long-value page that `pageRow` (page number << 8 | row number) names.
inline qsizetype longValueRowAt(const QByteArray& file, quint32 pageRow)
{
    const qsizetype page = qsizetype(pageRow >> 8) * PageSize;
    return page + (numberAt(file, page + 14 + 2 * (pageRow & 0xFF), 2) & 0x1FFF);
}

// Where the type of column `column` (from 0) of the table is kept.
inline qsizetype columnTypeAt(int definitionPage, int column)
{
    return definitionPage * PageSize + 63 + 25 * column;
}

}
