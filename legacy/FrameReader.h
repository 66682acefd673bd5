#pragma once

#include "app/AppError.h"
#include "legacy/LegacyReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace LegacyReader {

// The failure number of a file the reader cannot read.
constexpr long ErrCannotRead = 3343;

// The failure that says the file cannot be read, and why.
AppError cannotRead(const QString& file, const QString& why);

// Splits the reader child's output (ReaderFrames.h) into frames and hands them on. The output is
// read as coming from outside: a child that libmdb let a damaged file take over may send anything.
class FrameReader
{
public:
    FrameReader(const QString& file, const Handlers& handlers) : m_file(file), m_handlers(handlers) {}

    // Takes the next bytes of the output, in pieces of any size, and hands on each frame that is
    // now whole. Throws AppError, for the file, when a frame is damaged or of an unknown kind.
    void add(const QByteArray& bytes);

    bool atFrameBoundary() const { return m_buffer.isEmpty(); }
    const QString& error() const { return m_error; }
    const QStringList& tableList() const { return m_tableList; }
    int tablesEnded() const { return m_tablesEnded; }

private:
    void take(const char* frame, qsizetype length);
    QString text(int field) const;

    QString m_file;
    const Handlers& m_handlers;
    QByteArray m_buffer;
    Row m_row;
    QString m_error;
    QStringList m_tableList;
    int m_tablesEnded = 0;
};

}
