#include "legacy/LegacyReader.h"

#include "app/AppError.h"
#include "legacy/ReaderEnding.h"
#include "legacy/ReaderFrames.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

namespace LegacyReader {

// Failure numbers: a file the reader cannot read, and a reader that could not run.
constexpr long ErrCannotRead = 3343;
constexpr long ErrNoReader = 3709;

QByteArray Row::bytes(int column) const
{
    return isNull(column) ? QByteArray() : QByteArray(data(column), length(column));
}

namespace {

const QString programName = QStringLiteral("kestrova-jet-reader");
// The child's last words kept for a message, never more.
constexpr qsizetype stderrKept = 2000;
// What libmdb writes to standard error when the file is shorter than a page it reads: "offset
// 1234567 is beyond EOF".
const QByteArray pageBeyondEnd("is beyond EOF");

quint32 numberAt(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

AppError cannotRead(const QString& file, const QString& why)
{
    return AppError(ErrCannotRead,
                    QStringLiteral("%1 could not be read: %2").arg(QDir::toNativeSeparators(file), why));
}

}

// Splits the child's output into frames and hands them on.
class FrameReader
{
public:
    FrameReader(const QString& file, const Handlers& handlers) : m_file(file), m_handlers(handlers) {}

    void add(const QByteArray& bytes)
    {
        m_buffer.append(bytes);
        qsizetype at = 0;
        while (m_buffer.size() - at >= 4) {
            const qsizetype length = qsizetype(numberAt(m_buffer.constData() + at));
            if (length == 0 || m_buffer.size() - at - 4 < length)
                break;
            take(m_buffer.constData() + at + 4, length);
            at += 4 + length;
        }
        m_buffer.remove(0, at);
    }

    bool atFrameBoundary() const { return m_buffer.isEmpty(); }
    const QString& error() const { return m_error; }
    const QStringList& tableList() const { return m_tableList; }
    int tablesEnded() const { return m_tablesEnded; }

private:
    // The fields of a frame; false when they run past its end.
    bool split(const char* frame, qsizetype length, Row& row)
    {
        row.clear();
        qsizetype at = 1;
        while (at < length) {
            if (length - at < 4)
                return false;
            const quint32 size = numberAt(frame + at);
            at += 4;
            if (size == ReaderFrames::NullLength) {
                row.append(nullptr, -1);
                continue;
            }
            if (qsizetype(size) > length - at)
                return false;
            row.append(frame + at, int(size));
            at += qsizetype(size);
        }
        return true;
    }

    QString text(int field) const { return QString::fromUtf8(m_row.data(field), m_row.length(field)); }

    void take(const char* frame, qsizetype length)
    {
        if (!split(frame, length, m_row))
            throw cannotRead(m_file, QStringLiteral("the reader sent a damaged record."));
        switch (frame[0]) {
        case ReaderFrames::Row:
            if (m_handlers.row)
                m_handlers.row(m_row);
            break;
        case ReaderFrames::Table: {
            Table table;
            table.name = text(0);
            table.rowCount = text(1).toLongLong();
            for (int i = 2; i + 1 < m_row.size(); i += 2)
                table.columns.append({text(i), text(i + 1).toInt()});
            if (m_handlers.table)
                m_handlers.table(table);
            break;
        }
        case ReaderFrames::BadRow:
            if (m_handlers.badRow)
                m_handlers.badRow(text(0).toLongLong(), text(1));
            break;
        case ReaderFrames::TableEnd:
            ++m_tablesEnded;
            if (m_handlers.tableEnd)
                m_handlers.tableEnd(text(0).toLongLong());
            break;
        case ReaderFrames::TableList:
            for (int i = 0; i < m_row.size(); ++i)
                m_tableList.append(text(i));
            break;
        case ReaderFrames::Error:
            m_error = text(0);
            break;
        default:
            throw cannotRead(m_file, QStringLiteral("the reader sent a record of an unknown kind."));
        }
    }

    QString m_file;
    const Handlers& m_handlers;
    QByteArray m_buffer;
    Row m_row;
    QString m_error;
    QStringList m_tableList;
    int m_tablesEnded = 0;
};

std::chrono::milliseconds silenceLimit(qint64 fileBytes)
{
    // Ten seconds, and one for every 4 MB: libmdb reads far quicker, also from a slow disk.
    return std::chrono::seconds(10 + fileBytes / (4 << 20));
}

QString programPath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + programName;
    if (QFileInfo(beside).isExecutable())
        return beside;
#ifdef KESTROVA_BUILD_FOLDER
    // Tests and tools run from other folders of the build tree.
    const QString built = QStringLiteral(KESTROVA_BUILD_FOLDER "/") + programName;
    if (QFileInfo(built).isExecutable())
        return built;
#endif
    return beside;
}

namespace {

// Runs the reader on the file and feeds its output to frames until it ends.
void run(const QString& file, const QStringList& arguments, FrameReader& frames, const Handlers& handlers)
{
    if (!QFileInfo(file).isFile())
        throw cannotRead(file, QStringLiteral("there is no such file."));
    QProcess reader;
    reader.setProgram(programPath());
    reader.setArguments(QStringList{file} + arguments);
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(-1))
        throw AppError(ErrNoReader, QStringLiteral("The reader of Access databases (%1) could not be started: %2")
                                        .arg(QDir::toNativeSeparators(reader.program()), reader.errorString()));
    QElapsedTimer runTime;
    runTime.start();
    // A reader caught in a loop on a damaged page (libmdb follows page numbers it finds) sends
    // nothing more; it is ended once it has been silent far longer than the file takes to read.
    const std::chrono::milliseconds silence = silenceLimit(QFileInfo(file).size());
    QElapsedTimer sinceOutput;
    sinceOutput.start();
    QByteArray lastWords;
    QByteArray pageMissing;
    try {
        for (;;) {
            const bool running = reader.state() != QProcess::NotRunning;
            if (running)
                reader.waitForReadyRead(100);
            const QByteArray bytes = reader.readAllStandardOutput();
            if (!bytes.isEmpty()) {
                frames.add(bytes);
                sinceOutput.start();
            }
            lastWords += reader.readAllStandardError();
            // libmdb tells of a page it could not read only here, then goes on with what it has.
            if (pageMissing.isEmpty() && lastWords.contains(pageBeyondEnd))
                pageMissing = lastWords.mid(lastWords.lastIndexOf('\n', lastWords.indexOf(pageBeyondEnd)) + 1)
                                  .split('\n')
                                  .first();
            lastWords = lastWords.right(stderrKept);
            if (handlers.keepGoing && !handlers.keepGoing())
                throw AppError(Stopped, QStringLiteral("The reading was stopped."));
            if (!running && bytes.isEmpty())
                break;
            if (sinceOutput.elapsed() > silence.count())
                throw cannotRead(file, QStringLiteral("the reader sent nothing for %1 seconds, far longer than reading "
                                                      "a file of its size takes, and was ended. The file is probably "
                                                      "damaged.")
                                           .arg(std::chrono::duration_cast<std::chrono::seconds>(silence).count()));
        }
    } catch (...) {
        reader.kill();
        reader.waitForFinished(-1);
        throw;
    }
    if (!frames.error().isEmpty())
        throw cannotRead(file, frames.error());
    // A value or a row left out without a record of it: nothing of the reading can be trusted.
    if (!pageMissing.isEmpty())
        throw cannotRead(file, QStringLiteral("it refers to parts of itself that it does not hold, so it is damaged (%1).")
                                   .arg(QString::fromLocal8Bit(pageMissing).trimmed()));
    if (reader.exitStatus() == QProcess::CrashExit || reader.exitCode() != 0 || !frames.atFrameBoundary()) {
        const QString detail = QString::fromLocal8Bit(lastWords).trimmed().split(QLatin1Char('\n')).last();
        throw cannotRead(file, QStringLiteral("%1%2.").arg(readerEnding(reader.exitStatus(), reader.exitCode(), runTime.elapsed()),
                                                           detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
    }
}

}

QStringList tables(const QString& file, const std::function<bool()>& keepGoing)
{
    Handlers handlers;
    handlers.keepGoing = keepGoing;
    FrameReader frames(file, handlers);
    run(file, {QStringLiteral("--tables")}, frames, handlers);
    return frames.tableList();
}

void read(const QString& file, const QStringList& tables, const Handlers& handlers)
{
    FrameReader frames(file, handlers);
    run(file, tables, frames, handlers);
    if (frames.tablesEnded() != tables.size())
        throw cannotRead(file, QStringLiteral("the reader ended before it had read every table."));
}

}
