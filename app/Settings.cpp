#include "app/Settings.h"

#include "app/ProgramFolder.h"
#include "app/SafeFile.h"
#include "app/SharedState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cerrno>

namespace {

constexpr int LineCount = 11;

// Line 7 is kept for older files: read, carried and written back byte for byte, never used.
// Kept as bytes, since it may hold text in another encoding.
QByteArray reservedLine;

struct Setting
{
    QString* value; // none for line 7
    const char* name; // as the user knows it, for messages
};

// The settings in line order.
std::array<Setting, LineCount> settingsInLineOrder()
{
    return {{
        {&shared.AppPath, "program folder"},
        {&shared.ImagePath, "image folder"},
        {&shared.FilePath, "course file folder"},
        {&shared.CrunPath, "course design program"},
        {&shared.CdPath, "course design folder"},
        {&shared.CdExt, "course design file extension"},
        {nullptr, "reserved line"},
        {&shared.VideoPath, "video folder"},
        {&shared.ClipExt, "video clip extension"},
        {&shared.CourseDB, "course database"},
        {&shared.PerfmDB, "performance database"},
    }};
}

// The file has no byte-order mark, so a U+FEFF that begins a value is part of the value.
constexpr auto textFlags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

QString decoded(const QByteArray& field)
{
    return QStringDecoder(QStringConverter::System, textFlags).decode(field);
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Walks the file's bytes one input field at a time. Works on bytes: the characters that
// delimit fields are ASCII and never occur inside a multi-byte UTF-8 character.
class FieldReader
{
public:
    explicit FieldReader(const QByteArray& bytes) : m_bytes(bytes) {}

    // The next field, or false when the file has no more.
    bool next(QByteArray& field)
    {
        if (atEnd())
            return false;
        while (!atEnd() && (peek() == ' ' || peek() == '\t'))
            ++m_pos;
        if (!atEnd() && peek() == '"') {
            ++m_pos;
            // Quoted: up to the closing quote; an unclosed quote ends with its line.
            const qsizetype start = m_pos;
            while (!atEnd() && peek() != '"' && !atLineEnd())
                ++m_pos;
            field = m_bytes.mid(start, m_pos - start);
            if (!atEnd() && peek() == '"')
                ++m_pos;
            skipPastFieldEnd(); // whatever follows the closing quote is not part of the value
            return true;
        }
        const qsizetype start = m_pos;
        while (!atEnd() && peek() != ',' && !atLineEnd())
            ++m_pos;
        field = m_bytes.mid(start, m_pos - start);
        skipPastFieldEnd();
        return true;
    }

private:
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    char peek() const { return m_bytes.at(m_pos); }
    bool atLineEnd() const { return peek() == '\r' || peek() == '\n'; }

    // Up to and including the next comma or line end (CR LF, LF or CR alone).
    void skipPastFieldEnd()
    {
        while (!atEnd()) {
            const char c = m_bytes.at(m_pos++);
            if (c == ',' || c == '\n')
                return;
            if (c == '\r') {
                if (!atEnd() && peek() == '\n')
                    ++m_pos;
                return;
            }
        }
    }

    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

// Whether the reader would split or trim the value: a comma, or a leading blank or quote.
bool needsQuotes(const QByteArray& bytes)
{
    return bytes.contains(',') || bytes.startsWith(' ') || bytes.startsWith('\t') || bytes.startsWith('"');
}

// A value the reader would split or trim goes between quotes. Values that would not read back
// whole even so never get here (WriteSettings refuses them).
QByteArray encodedLine(const QByteArray& bytes)
{
    return (needsQuotes(bytes) ? '"' + bytes + '"' : bytes) + "\r\n";
}

// The value in the file's encoding; false when some character has no place in it (a lone half
// of a UTF-16 pair, which would come back as U+FFFD).
bool encode(const QString& value, QByteArray& bytes)
{
    QStringEncoder encoder(QStringConverter::System, textFlags);
    bytes = encoder.encode(value);
    return !encoder.hasError();
}

// The line's bytes as they go into the file.
QByteArray lineBytes(const Setting& setting)
{
    if (!setting.value)
        return reservedLine;
    QByteArray bytes;
    encode(*setting.value, bytes);
    return bytes;
}

// The code of each half pair in value that has no other half beside it, as "U+D83D, U+DC00".
QString brokenCharacters(const QString& value)
{
    QStringList codes;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const bool paired = c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate();
        if (paired)
            ++i;
        else if (c.isSurrogate())
            codes << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return codes.join(QStringLiteral(", "));
}

// Why a value cannot be saved so that it reads back whole, or empty when it can. A quoted value
// ends at its next quote, so a value that needs quotes cannot hold one; no value can hold a line
// break. Any other quote reads back as it is.
QString refusal(const Setting& setting)
{
    if (!setting.value)
        return QString(); // line 7 came from the reader, and so always reads back whole
    const QString& value = *setting.value;
    QByteArray bytes;
    QString problem;
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        problem = QStringLiteral("contains a line break");
    else if (value.startsWith(QLatin1Char('"')))
        problem = QStringLiteral("begins with a double quote (\")");
    else if (!encode(value, bytes))
        problem = QStringLiteral("contains half of a two-part character (%1)").arg(brokenCharacters(value));
    else if (value.contains(QLatin1Char('"')) && needsQuotes(bytes))
        problem = QStringLiteral("contains a double quote (\") as well as a comma or a leading blank");
    if (problem.isEmpty())
        return QString();
    return QStringLiteral("The %1 %2, which the settings file cannot give back whole. Nothing was saved.")
        .arg(QString::fromLatin1(setting.name), problem);
}

AppError openError(const SafeFile& file, const QString& path)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    const QString start = QStringLiteral("Could not open the settings file %1 for writing: ").arg(nativePath(path));
    if (!folder.isDir())
        return AppError(76, start + QStringLiteral("the folder %1 does not exist.").arg(nativePath(folder.filePath())));
    if (target.isDir())
        return AppError(75, start + QStringLiteral("a folder of that name is in the way."));
    if (file.error() == EACCES || file.error() == EPERM || file.error() == EROFS)
        return AppError(70, start + QStringLiteral("permission denied (%1).").arg(file.errorString()));
    return AppError(75, start + file.errorString() + QLatin1Char('.'));
}

// What became of the file after a failed write.
QString outcome(const SafeFile& file)
{
    return file.writesInPlace() ? QStringLiteral("The settings file may be incomplete.")
                                : QStringLiteral("The settings file was left as it was.");
}

} // namespace

QString settingsFilePath()
{
    return programFolder() + QStringLiteral("/Kestrova.cfg");
}

void ReadSettings()
{
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return; // nothing to read: every value keeps what it held
    const QByteArray bytes = file.readAll();

    FieldReader reader(bytes);
    QByteArray field;
    for (const Setting& setting : settingsInLineOrder()) {
        if (!reader.next(field))
            return; // a short file sets only what it has
        if (setting.value)
            *setting.value = decoded(field);
        else
            reservedLine = field;
    }
}

void WriteSettings(const std::function<void(const AppError&)>& report)
{
    const QString path = settingsFilePath();
    const auto settings = settingsInLineOrder();

    // Save nothing rather than a file that reads back wrong.
    for (const Setting& setting : settings) {
        const QString why = refusal(setting);
        if (!why.isEmpty()) {
            report(AppError(5, why));
            return;
        }
    }

    // The lines go to a new file that replaces the real one only when all were written: a
    // half-written settings file would lose the user's folders. Where the program folder takes no
    // new file but the settings file may be written, it is written in place.
    SafeFile file(path, SafeFile::Existing::Replace);
    file.setInPlaceFallback(true);
    const bool opened = file.open();
    if (!opened)
        report(openError(file, path));

    long failure = 0; // the number of the first failed write; later lines fail the same way
    for (int line = 1; line <= LineCount; ++line) {
        const QByteArray bytes = encodedLine(lineBytes(settings[line - 1]));
        const QString where = QStringLiteral("line %1 of the settings file %2").arg(line).arg(nativePath(path));
        if (!opened) {
            report(AppError(52, QStringLiteral("Could not write %1: the file could not be opened.").arg(where)));
            continue;
        }
        if (failure == 0 && file.write(bytes))
            continue;
        if (failure == 0)
            failure = file.error() == ENOSPC ? 61 : 57;
        const QString cause = failure == 61 ? QStringLiteral("the disk is full") : file.errorString();
        report(AppError(failure, QStringLiteral("Could not write %1 (%2). %3").arg(where, cause, outcome(file))));
    }

    if (!opened)
        return;
    if (failure != 0) {
        file.cancel(); // already reported line by line; the old file stays
        return;
    }
    if (!file.commit())
        report(AppError(75, QStringLiteral("Could not save the settings file %1 (%2). %3")
                                .arg(nativePath(path), file.errorString(), outcome(file))));
}
