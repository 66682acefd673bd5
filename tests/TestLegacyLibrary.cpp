// Reading libraries of the earlier Windows program through the reader's child process, and
// converting one into a Kestrova library.
#include "app/AppError.h"
#include "app/SharedState.h"
#include "courses/CourseDatabase.h"
#include "dogs/SchemaUpgrade.h"
#include "legacy/LegacyFormat.h"
#include "legacy/LegacyReader.h"
#include "legacy/LibraryConversion.h"
#include "legacy/LibraryMerge.h"
#include "support/JetPlaces.h"
#include "support/LegacyFiles.h"
#include "support/ReferenceCsv.h"
#include "support/TempProgramFolder.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <memory>

#include <csignal>
#include <unistd.h>

namespace {

// The reader children of this process that have not ended yet, by their process numbers.
QList<int> readerChildren()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    QList<int> children;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray stat = fileBytes("/proc/" + pid + "/stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (stat.contains("(kestrova-jet-re") && fields.value(1) == self)
            children.append(pid.toInt());
    }
    return children;
}

struct ReadTable
{
    LegacyReader::Table table;
    QList<QList<QByteArray>> rows; // a NULL is a null QByteArray
};

// The tables' rows; the rows reported as not read, by number and why, into `badRows` if given.
QList<ReadTable> readAll(const QString& file, const QStringList& tables,
                         QList<std::pair<qint64, QString>>* badRows = nullptr)
{
    QList<ReadTable> read;
    LegacyReader::Handlers handlers;
    handlers.badRow = [&](qint64 number, const QString& why) {
        if (badRows)
            badRows->append({number, why});
    };
    handlers.table = [&](const LegacyReader::Table& table) { read.append({table, {}}); };
    handlers.row = [&](const LegacyReader::Row& row) {
        QList<QByteArray> values;
        for (int i = 0; i < row.size(); ++i)
            values.append(row.bytes(i));
        read.last().rows.append(values);
    };
    LegacyReader::read(file, tables, handlers);
    return read;
}

bool isBinary(int type)
{
    return type == 9 || type == 11; // libmdb's binary and OLE types
}

QList<QList<QVariant>> tableRows(const QString& library, const QString& sql)
{
    QList<QList<QVariant>> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(library);
        if (!db.open())
            return rows;
        QSqlQuery query(db);
        if (query.exec(sql)) {
            while (query.next()) {
                QList<QVariant> row;
                for (int i = 0; i < query.record().count(); ++i)
                    row.append(query.value(i));
                rows.append(row);
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

QVariant single(const QString& library, const QString& sql)
{
    const auto rows = tableRows(library, sql);
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

// The memo Notes of DogData's row `row` in a library of make_jet4.py's sample rows: where its
// 12-byte header is in the file.
qsizetype resultNotesAt(const QByteArray& bytes, int row)
{
    const JetPlaces::Row place = JetPlaces::tableRow(bytes, JetPlaces::DogDataDefinition, row);
    return place.start < 0 ? -1 : JetPlaces::variableValueAt(bytes, place, 2);
}

// Damages one value or row of a library of make_jet4.py's sample rows, or changes a column's type;
// false if the place was not found. DogData's row 7 (Luna) holds a memo of 9,574 bytes in a chain of
// three parts on pages of their own, row 6 one of 1,590 bytes in one part.
bool damageLibrary(QByteArray& bytes, const QString& damage)
{
    using namespace JetPlaces;
    const qsizetype luna = resultNotesAt(bytes, 7);
    if (luna < 0 || numberAt(bytes, luna, 4) != 9574)
        return false;
    if (damage == "memo parts loop" || damage == "OLE parts loop") {
        // The first part names itself as the next one.
        const quint32 first = numberAt(bytes, luna + 4, 4);
        putNumber(bytes, longValueRowAt(bytes, first), first, 4);
        if (damage == "OLE parts loop")
            bytes[columnTypeAt(DogDataDefinition, 2)] = 0x0B;
    } else if (damage == "memo longer than its parts") {
        putNumber(bytes, luna, 9600, 4);
    } else if (damage == "memo part beyond the file") {
        putNumber(bytes, luna + 4, quint32(bytes.size() / PageSize + 10) << 8, 4);
    } else if (damage == "one-part memo longer than its part") {
        const qsizetype max = resultNotesAt(bytes, 6);
        if (numberAt(bytes, max, 4) != (0x40000000u | 1590))
            return false;
        putNumber(bytes, max, 0x40000000u | 1595, 4);
    } else if (damage == "text of negative length") {
        // Courses' row 1: the end of Date (its sixth variable column) two bytes before its start.
        const Row row = tableRow(bytes, CoursesDefinition, 1);
        if (row.start < 0)
            return false;
        putNumber(bytes, variableOffsetAt(bytes, row, 6), numberAt(bytes, variableOffsetAt(bytes, row, 5), 2) - 2, 2);
    } else if (damage == "text holding a NUL") {
        // DogData's row 8: "Łajka", kept as UCS-2 for its first letter; its "a" made U+0000.
        const Row row = tableRow(bytes, DogDataDefinition, 8);
        const qsizetype name = row.start < 0 ? -1 : variableValueAt(bytes, row, 0);
        if (name < 0 || bytes.mid(name, 4) != QByteArray("\x41\x01\x61\x00", 4))
            return false;
        bytes[name + 2] = 0;
    } else if (damage == "results' pages beyond the file") {
        // The map of DogData's pages (named at byte 55 of its definition) begins far past the end.
        const qsizetype map = longValueRowAt(bytes, numberAt(bytes, DogDataDefinition * PageSize + 55, 4));
        putNumber(bytes, map + 1, quint32(bytes.size() / PageSize + 100), 4);
    } else if (damage == "Notes typed OLE") {
        bytes[columnTypeAt(DogDataDefinition, 2)] = 0x0B;
    } else if (damage == "Placement typed binary") {
        bytes[columnTypeAt(DogDataDefinition, 3)] = 0x09;
    } else {
        return false;
    }
    return true;
}

// What mdb-export prints of the table, and what it warns of.
std::pair<QList<CsvRow>, QByteArray> exported(const QString& file, const QString& table)
{
    QProcess exporter;
    exporter.start("mdb-export", {"-b", "hex", file, table});
    if (!exporter.waitForFinished(60000))
        return {};
    return {parseCsv(exporter.readAllStandardOutput()), exporter.readAllStandardError()};
}

constexpr qsizetype jetPage = 4096;

quint32 jetNumber(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// A library made by makeJet4Library, damaged as a file may be. Empty where the damage has no place.
QByteArray damaged(QByteArray bytes, const QString& damage)
{
    if (damage == "cut") {
        bytes.truncate(3 * jetPage + 100);
    } else if (damage == "overwrite") {
        for (qsizetype at = jetPage; at < bytes.size(); at += jetPage)
            bytes.replace(at + 8, 64, QByteArray(64, '\xA5'));
    } else if (damage == "rename column") {
        const QByteArray name = QByteArray("Q\0u\0a\0l\0i\0f\0y\0_\0m\0i\0n\0i\0", 24);
        const qsizetype at = bytes.indexOf(name);
        if (at < 0)
            return QByteArray();
        bytes[at + 22] = 'x';
    } else if (damage == "text") {
        bytes = "Sanction,Lvl\nKSA,Novice\n";
    } else if (damage == "page claims 65535 rows") {
        // The first data page of Courses (page 3 is its table definition) counts more rows than it holds.
        for (qsizetype at = jetPage; at < bytes.size(); at += jetPage) {
            if (bytes[at] == 0x01 && jetNumber(bytes, at + 4) == 3) {
                bytes[at + 12] = '\xFF';
                bytes[at + 13] = '\xFF';
                return bytes;
            }
        }
        return QByteArray();
    } else if (damage == "course number not whole") {
        // CourseId, the first column of Courses' table definition (page 3), typed as a single-precision
        // number: its whole numbers read as tiny fractions.
        const qsizetype column = 3 * jetPage + 63;
        if (bytes[column] != 0x04)
            return QByteArray();
        bytes[column] = 0x06;
    } else if (damage.startsWith("rename table")) {
        // Tables named otherwise in the catalog, each name kept at its length.
        const QList<std::pair<QByteArray, QByteArray>> names{{"Courses", "Parkurs"}, {"DogData", "Results"}};
        for (const auto& [from, to] : names) {
            if (!damage.contains(QString::fromLatin1(from)))
                continue;
            const qsizetype at = bytes.indexOf("\xFF\xFE" + from);
            const qsizetype page = at - at % jetPage;
            if (at < 0 || bytes[page] != 0x01 || jetNumber(bytes, page + 4) != 2) // a row of the catalog
                return QByteArray();
            bytes.replace(at + 2, to.size(), to);
        }
    } else if (!damage.isEmpty() && !damageLibrary(bytes, damage)) {
        return QByteArray();
    }
    return bytes;
}

}

class TestLegacyLibrary : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    QString library() const { return m_folder->filePath(QStringLiteral("Courses1.mdb")); }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        shared.AppPath = m_folder->path();
        shared.CourseDB = QStringLiteral("Courses");
        shared.PerfmDB = QStringLiteral("DogData");
    }
    void cleanup() { m_folder.reset(); }

    void recognisesFormatByHeader_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::newRow("Jet 3") << legacyFiles() + "/nwind.mdb" << int(LegacyFormat::Kind::Jet3);
        QTest::newRow("Jet 4") << legacyFiles() + "/DateTestDatabase.mdb" << int(LegacyFormat::Kind::Jet4);
        QTest::newRow("ACE") << legacyFiles() + "/ASampleDatabase.accdb" << int(LegacyFormat::Kind::Ace);
        QTest::newRow("CSV named .mdb") << legacyFiles() + "/nwind/Shippers.csv" << int(LegacyFormat::Kind::None);
        QTest::newRow("missing") << legacyFiles() + "/none.mdb" << int(LegacyFormat::Kind::None);
    }
    void recognisesFormatByHeader()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        // Copied under a name that says nothing, so that only the bytes can tell.
        const QString copy = m_folder->filePath(QStringLiteral("library.dat"));
        QFile::copy(file, copy);
        QCOMPARE(int(LegacyFormat::of(copy)), kind);
    }

    // The reader found is the one of this build, made as this program is: under the sanitizers in
    // their build, so that a fault of its own is caught in the reading as one of Kestrova's is.
    void readerIsBuiltAsThisProgram()
    {
        QCOMPARE(QFileInfo(LegacyReader::programPath()).canonicalPath(),
                 QFileInfo(QCoreApplication::applicationDirPath() + "/..").canonicalFilePath());
        QProcess reader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", "help=1"); // AddressSanitizer's runtime names its settings
        reader.setProcessEnvironment(environment);
        reader.start(LegacyReader::programPath(), QStringList());
        QVERIFY(reader.waitForFinished(60000));
        const bool underSanitizers = reader.readAllStandardError().contains("AddressSanitizer");
#ifdef __SANITIZE_ADDRESS__
        QVERIFY(underSanitizers);
#else
        QVERIFY(!underSanitizers);
#endif
    }

    // Every table of the real files reads equal to what mdb-export makes of it.
    void readsTablesEqualToReference_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        const QList<std::pair<QString, QString>> files{{"nwind.mdb", "nwind"},
                                                       {"DateTestDatabase.mdb", "DateTestDatabase"},
                                                       {"ASampleDatabase.accdb", "ASampleDatabase"}};
        for (const auto& [file, folder] : files) {
            const QStringList csvs = QDir(legacyFiles() + '/' + folder).entryList({"*.csv"}, QDir::Files, QDir::Name);
            QVERIFY2(!csvs.isEmpty(), qPrintable("no reference beside " + file));
            for (const QString& csv : csvs)
                QTest::newRow(qPrintable(file + ": " + csv)) << file << csv.chopped(4);
        }
    }
    void readsTablesEqualToReference()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        const QString path = legacyFiles() + '/' + file;
        QVERIFY(LegacyReader::tables(path).contains(table));
        const QList<ReadTable> read = readAll(path, {table});
        QCOMPARE(read.size(), 1);
        const QList<CsvRow> reference =
            readCsv(legacyFiles() + '/' + QFileInfo(file).completeBaseName() + '/' + table + ".csv");
        QVERIFY(!reference.isEmpty());

        const ReadTable& got = read.first();
        QCOMPARE(got.table.name, table);
        QStringList header;
        for (const LegacyReader::Column& column : got.table.columns)
            header << column.name;
        QStringList referenceHeader;
        for (const CsvField& field : reference.first())
            referenceHeader << QString::fromUtf8(field.text);
        QCOMPARE(header, referenceHeader);
        QCOMPARE(got.rows.size(), reference.size() - 1);
        QCOMPARE(qint64(got.rows.size()), got.table.rowCount);

        // mdb-export prints dates before 1900 and in the year 9999 as "1900-01-00 00:00:00"; the
        // rows' own text says which years were meant, and those are what is read.
        const QHash<QString, QByteArray> rightDates{
            {"2/1", "9999-01-01 00:00:00"}, {"2/2", "9999-01-01 00:00:00"}, {"2/3", "9999-01-01 00:00:00"},
            {"3/1", "1898-01-01 00:00:00"}, {"3/2", "1899-01-01 00:00:00"},
            {"4/1", "0632-01-01 00:00:00"}, {"4/2", "0633-01-01 00:00:00"}, {"4/3", "0634-01-01 00:00:00"}};
        int corrected = 0;
        for (int r = 0; r < got.rows.size(); ++r) {
            const CsvRow& expected = reference.at(r + 1);
            QCOMPARE(got.rows.at(r).size(), expected.size());
            for (int c = 0; c < expected.size(); ++c) {
                const QByteArray& value = got.rows.at(r).at(c);
                const QString where = QStringLiteral("%1 row %2 column %3").arg(table).arg(r + 1).arg(header.at(c));
                const QString cell = QStringLiteral("%1/%2").arg(r + 1).arg(c);
                if (table == "DateTest" && rightDates.contains(cell)) {
                    QCOMPARE(expected.at(c).text, QByteArray("1900-01-00 00:00:00"));
                    QCOMPARE(value, rightDates.value(cell));
                    ++corrected;
                    continue;
                }
                // mdb-export writes a NULL and an empty text alike.
                if (value.isEmpty()) {
                    QVERIFY2(expected.at(c).text.isEmpty(), qPrintable(where));
                    continue;
                }
                const QByteArray text = isBinary(got.table.columns.at(c).type) ? value.toHex().toUpper() : value;
                QVERIFY2(text == expected.at(c).text,
                         qPrintable(where + ": " + text.left(80) + " against " + expected.at(c).text.left(80)));
            }
        }
        if (table == "DateTest")
            QCOMPARE(corrected, rightDates.size());
    }

    void readsNonAsciiAndNulls()
    {
        const QString path = legacyFiles() + "/nwind.mdb";
        QVERIFY(LegacyReader::tables(path).contains(QString::fromUtf8("Umsätze")));
        QVERIFY(makeJet4Library(library()));
        const QList<ReadTable> read = readAll(library(), {"courses", "DOGDATA"});
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).table.name, QStringLiteral("Courses"));
        const QList<QByteArray>& third = read.at(0).rows.at(2);
        QCOMPARE(QString::fromUtf8(third.at(4)), QString::fromUtf8("Jürgen Weiß"));
        QVERIFY(!third.at(8).isNull()); // Ring_size: an empty text
        QVERIFY(third.at(8).isEmpty());
        QVERIFY(third.at(11).isNull()); // SCT_midi: NULL
        QCOMPARE(QString::fromUtf8(read.at(1).rows.at(7).at(0)), QString::fromUtf8("Łajka"));
        QVERIFY(read.at(1).rows.at(6).at(2).startsWith(QString::fromUtf8("Łukasz's note – €5 fee\n").toUtf8()));
        QCOMPARE(QString::fromUtf8(read.at(1).rows.at(6).at(2)).size(), 4787); // several pages, whole
    }

    // The library's two tables, converted: every row and column, the original kept as it was. The
    // hard values are in make_jet4.py's own rows; tables of many rows are written many at a time,
    // with rows left over.
    void convertsLibrary_data()
    {
        QTest::addColumn<int>("courses");
        QTest::addColumn<int>("results");
        QTest::newRow("hard values") << 6 << 12;
        QTest::newRow("many rows") << 70 << 300;
    }

    void convertsLibrary()
    {
        QFETCH(int, courses);
        QFETCH(int, results);
        const bool hardValues = QByteArray(QTest::currentDataTag()) == "hard values";
        QVERIFY(hardValues ? makeJet4Library(library()) : makeJet4Library(library(), courses, results));
        const QByteArray original = fileBytes(library());
        const LibraryConversion::Result result = LibraryConversion::convert(library(), "Courses", "DogData");
        QCOMPARE(result.courses, courses);
        QCOMPARE(result.results, results);
        QCOMPARE(result.keptOriginal, m_folder->filePath("Courses1_original_jet4.mdb"));
        QCOMPARE(fileBytes(result.keptOriginal), original);
        QCOMPARE(filesIn(m_folder->path()), (QStringList{"Courses1.mdb", "Courses1_original_jet4.mdb"}));

        QCOMPARE(single(library(), "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        QCOMPARE(single(library(), "PRAGMA user_version").toInt(), SchemaUpgrade::CurrentVersion);
        // The register of dogs is the Dogs window's to fill when it opens (TestLegacyWindows).
        QCOMPARE(single(library(), "SELECT count(*) FROM Dogs").toInt(), 0);
        // Against mdb-export's reading of the same file, column by column.
        QProcess exporter;
        for (const QString& table : {QStringLiteral("Courses"), QStringLiteral("DogData")}) {
            exporter.start("mdb-export", {result.keptOriginal, table});
            QVERIFY(exporter.waitForFinished(60000));
            const QList<CsvRow> reference = parseCsv(exporter.readAllStandardOutput());
            QStringList columns;
            for (const CsvField& field : reference.first())
                columns << QString::fromUtf8(field.text);
            const auto rows = tableRows(library(), "SELECT " + columns.join(", ") + " FROM " + table + " ORDER BY rowid");
            QCOMPARE(rows.size(), reference.size() - 1);
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < columns.size(); ++c)
                    QCOMPARE(rows.at(r).at(c).toString().toUtf8(), reference.at(r + 1).at(c).text);
            }
        }
        if (!hardValues)
            return;
        // What mdb-export cannot tell apart: a NULL stays NULL and an empty text stays empty.
        const auto third = tableRows(library(), "SELECT Ring_size, SCT_midi, Notes, Judge FROM Courses WHERE CourseId = 3");
        QVERIFY(!third.first().at(0).isNull());
        QCOMPARE(third.first().at(0).toString(), QString());
        QVERIFY(third.first().at(1).isNull());
        QVERIFY(third.first().at(2).isNull());
        QCOMPARE(third.first().at(3).toString(), QString::fromUtf8("Jürgen Weiß"));
        // A memo of several pages, in letters beyond Latin-1, whole (as make_jet4.py wrote it).
        QCOMPARE(single(library(), "SELECT length(Notes) FROM DogData WHERE Dog_name = 'Luna'").toInt(), 4787);
    }

    // Whatever is wrong with the file, it is left byte for byte and nothing else stays behind.
    void refusesBadLibrary_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("coursesTable");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut short") << "cut" << "Courses" << "could not be read";
        QTest::newRow("pages overwritten") << "overwrite" << "Courses" << "could not be read";
        QTest::newRow("table named otherwise") << "" << "Parcours" << "no table named \"Parcours\" (its tables: Courses, DogData)";
        QTest::newRow("column renamed") << "rename column" << "Courses" << "it has no column Qualify_mini; its column Qualify_minx has no place";
        QTest::newRow("not a database") << "text" << "Courses" << "not a database of the earlier program";
        QTest::newRow("page claims 65,535 rows") << "page claims 65535 rows" << "Courses"
                                                 << "its table for Courses holds 6 rows, but";
        // Not the writing's fault: the message names the value and ends as a sentence.
        QTest::newRow("course number not whole")
            << "course number not whole" << "Courses"
            << "its table Courses holds \"1.4012985e-45\" in the column CourseId, where each course has a whole number. It";
        // A row that cannot be read whole is named with why; none is left out or cut short.
        QTest::newRow("memo parts loop") << "memo parts loop" << "Courses"
                                         << "some rows could not be read whole (row 7 of DogData: the value of its column "
                                            "\"Notes\" is damaged (its parts lead back to one read before";
        QTest::newRow("text of negative length") << "text of negative length" << "Courses"
                                                 << "some rows could not be read whole (row 1 of Courses: the value of its "
                                                    "column \"Date\" is damaged (it lies outside its row)).";
        // libmdb says so only on its standard error, then gives the rows it has.
        QTest::newRow("pages beyond the file") << "results' pages beyond the file" << "Courses"
                                               << "it refers to parts of itself that it does not hold, so it is damaged "
                                                  "(offset ";
    }
    void refusesBadLibrary()
    {
        QFETCH(QString, damage);
        QFETCH(QString, coursesTable);
        QFETCH(QString, message);
        QVERIFY(makeJet4Library(library()));
        const QByteArray bytes = damaged(fileBytes(library()), damage);
        QVERIFY(!bytes.isEmpty());
        m_folder->writeFile("Courses1.mdb", bytes);
        try {
            LibraryConversion::convert(library(), coursesTable, "DogData");
            QFAIL("converted a bad library");
        } catch (const AppError& failure) {
            QVERIFY2(failure.description().contains(message), qPrintable(failure.description()));
            QVERIFY2(failure.description().contains("left as it was"), qPrintable(failure.description()));
        }
        QCOMPARE(fileBytes(library()), bytes);
        QCOMPARE(filesIn(m_folder->path()), QStringList{"Courses1.mdb"});
    }

    // A value of a damaged file comes across whole, or its row is reported as not read with why;
    // never cut short, repeated or made up. The other rows come across as they are. mdb-export,
    // reading the same file, warns of the same damage.
    void damagedValueReportsItsRow_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QByteArray>("referenceWarning");
        const QString loop = "the value of its column \"Notes\" is damaged (its parts lead back to one read before, "
                             "after 4000 of its 9574 bytes)";
        QTest::newRow("memo parts loop") << "memo parts loop" << "DogData" << 7 << loop << QByteArray("incorrect memo length");
        QTest::newRow("OLE parts loop") << "OLE parts loop" << "DogData" << 7 << loop << QByteArray();
        QTest::newRow("memo longer than its parts")
            << "memo longer than its parts" << "DogData" << 7
            << "the value of its column \"Notes\" is damaged (it holds 9574 bytes where its length says 9600)"
            << QByteArray("incorrect memo length");
        QTest::newRow("memo part beyond the file")
            << "memo part beyond the file" << "DogData" << 7
            << "the value of its column \"Notes\" is damaged (part of it would be on page" << QByteArray("is beyond EOF");
        QTest::newRow("one-part memo longer than its part")
            << "one-part memo longer than its part" << "DogData" << 6
            << "the value of its column \"Notes\" is damaged (it holds 1590 bytes where its length says 1595)" << QByteArray();
        QTest::newRow("text of negative length") << "text of negative length" << "Courses" << 1
                                                 << "the value of its column \"Date\" is damaged (it lies outside its row)"
                                                 << QByteArray();
        QTest::newRow("text holding a NUL") << "text holding a NUL" << "DogData" << 8
                                            << "the value of its column \"Dog_name\" is damaged (it holds a NUL character)"
                                            << QByteArray();
    }
    void damagedValueReportsItsRow()
    {
        QFETCH(QString, damage);
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(QString, why);
        QFETCH(QByteArray, referenceWarning);
        QVERIFY(makeJet4Library(library()));
        QByteArray bytes = fileBytes(library());
        // The same column type, undamaged: what the other rows are.
        if (damage.startsWith("OLE"))
            QVERIFY(damageLibrary(bytes, "Notes typed OLE"));
        m_folder->writeFile("whole.mdb", bytes);
        QVERIFY(damageLibrary(bytes, damage));
        m_folder->writeFile("Courses1.mdb", bytes);
        if (!referenceWarning.isEmpty()) {
            const QByteArray warnings = exported(library(), table).second;
            QVERIFY2(warnings.contains(referenceWarning), warnings.constData());
        }

        QList<std::pair<qint64, QString>> badRows;
        const QList<ReadTable> read = readAll(library(), {table}, &badRows);
        QCOMPARE(badRows.size(), 1);
        QCOMPARE(badRows.first().first, qint64(row));
        QVERIFY2(badRows.first().second.startsWith(why), qPrintable(badRows.first().second));
        QList<QList<QByteArray>> others = readAll(m_folder->filePath("whole.mdb"), {table}).first().rows;
        others.removeAt(row - 1);
        QCOMPARE(read.first().rows, others);
    }

    // Import Library of a file with a row it cannot read brings the others in and names that row.
    void importNamesRowNotRead()
    {
        {
            CourseDatabase database;
            database.open(); // the library, empty
        }
        const QString other = m_folder->filePath("other.mdb");
        QVERIFY(makeJet4Library(other));
        QByteArray bytes = fileBytes(other);
        QVERIFY(damageLibrary(bytes, "memo parts loop"));
        m_folder->writeFile("other.mdb", bytes);
        const LibraryMerge::Report report = LibraryMerge::merge(other, "Courses", "DogData");
        QCOMPARE(report.courses.came, 6);
        QCOMPARE(report.results.came, 11);
        QCOMPARE(report.results.unreadable, 1);
        QVERIFY2(report.text().contains("Row 7 of DogData could not be read: the value of its column \"Notes\" is damaged "
                                        "(its parts lead back to one read before, after 4000 of its 9574 bytes)."),
                 qPrintable(report.text()));
        QCOMPARE(single(library(), "SELECT count(*) FROM DogData WHERE Dog_name = 'Luna'").toInt(), 0);
        QCOMPARE(single(library(), "SELECT count(*) FROM DogData").toInt(), 11);
    }

    // OLE and binary values come across as the bytes they are, stored as blobs, equal to what
    // mdb-export reads of them; a NULL stays NULL.
    void bytesComeAcrossAsBlobs_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QByteArray>("firstValue");
        QTest::newRow("OLE") << "Notes typed OLE" << "Notes" << QByteArray("\xff\xfe" "clean run 0");
        QTest::newRow("binary") << "Placement typed binary" << "Placement" << QByteArray("\xff\xfe" "1");
    }
    void bytesComeAcrossAsBlobs()
    {
        QFETCH(QString, damage);
        QFETCH(QString, column);
        QFETCH(QByteArray, firstValue);
        QVERIFY(makeJet4Library(library()));
        QByteArray bytes = fileBytes(library());
        QVERIFY(damageLibrary(bytes, damage));
        m_folder->writeFile("Courses1.mdb", bytes);
        const LibraryConversion::Result result = LibraryConversion::convert(library(), "Courses", "DogData");
        QCOMPARE(result.results, 12);

        const auto rows = tableRows(library(), "SELECT typeof(" + column + "), " + column + " FROM DogData ORDER BY rowid");
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows.first().at(1).toByteArray(), firstValue);
        const auto [reference, warnings] = exported(result.keptOriginal, "DogData");
        QVERIFY2(warnings.isEmpty(), warnings.constData());
        const int at = int(std::find_if(reference.first().begin(), reference.first().end(),
                                        [&](const CsvField& field) { return field.text == column.toUtf8(); })
                           - reference.first().begin());
        int nulls = 0;
        for (int r = 0; r < rows.size(); ++r) {
            const QString where = QStringLiteral("row %1").arg(r + 1);
            if (rows.at(r).at(0).toString() == "null") {
                ++nulls;
                QVERIFY2(reference.at(r + 1).at(at).text.isEmpty(), qPrintable(where));
                continue;
            }
            QVERIFY2(rows.at(r).at(0).toString() == "blob", qPrintable(where + " is " + rows.at(r).at(0).toString()));
            QVERIFY2(rows.at(r).at(1).toByteArray().toHex().toUpper() == reference.at(r + 1).at(at).text, qPrintable(where));
        }
        QCOMPARE(nulls, column == "Notes" ? 1 : 0);
        // Luna's note: in several parts, whole.
        QCOMPARE(single(library(), "SELECT length(" + column + ") FROM DogData WHERE rowid = 7").toInt(),
                 column == "Notes" ? 9574 : 3);
    }

    // A file lacking the tables is refused naming every one it lacks, in the order of the settings,
    // however the readers' work interleaves; by the conversion and by the import alike.
    void namesEveryMissingTable_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("both") << "rename table Courses DogData"
                              << "it has no table named \"Courses\" and none named \"DogData\" (its tables: Parkurs, Results).";
        QTest::newRow("courses") << "rename table Courses" << "it has no table named \"Courses\" (its tables: Parkurs, DogData).";
        QTest::newRow("results") << "rename table DogData" << "it has no table named \"DogData\" (its tables: Courses, Results).";
    }
    void namesEveryMissingTable()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QVERIFY(makeJet4Library(library(), 2000, 2000));
        const QByteArray bytes = damaged(fileBytes(library()), damage);
        QVERIFY(!bytes.isEmpty());
        m_folder->writeFile("Courses1.mdb", bytes);
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                LibraryConversion::convert(library(), "Courses", "DogData");
                QFAIL("converted a library without its tables");
            } catch (const AppError& failure) {
                QVERIFY2(failure.description().contains(message), qPrintable(failure.description()));
                QVERIFY2(failure.description().endsWith("It was left as it was."), qPrintable(failure.description()));
            }
        }
        QCOMPARE(fileBytes(library()), bytes);
        QCOMPARE(filesIn(m_folder->path()), QStringList{"Courses1.mdb"});

        QVERIFY(QFile::rename(library(), m_folder->filePath("earlier.mdb")));
        {
            CourseDatabase database;
            database.open();
        }
        const QByteArray before = fileBytes(library());
        try {
            LibraryMerge::merge(m_folder->filePath("earlier.mdb"), "Courses", "DogData");
            QFAIL("imported a file without its tables");
        } catch (const AppError& failure) {
            QVERIFY2(failure.description().contains(message), qPrintable(failure.description()));
            QVERIFY2(failure.description().endsWith("The library was left as it was."), qPrintable(failure.description()));
        }
        QCOMPARE(fileBytes(library()), before);
    }

    // A kept original that is the library under a second name, or a copy of its bytes (as a
    // conversion killed before the new library took the name leaves it), is kept as it is; another
    // file of that name is left alone, and the original kept beside it.
    void reusesOriginalKeptBefore_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("kept");
        QTest::newRow("second name") << "link" << "Courses1_original_jet4.mdb";
        QTest::newRow("same bytes") << "copy" << "Courses1_original_jet4.mdb";
        QTest::newRow("another file") << "other" << "Courses1_original_jet4_2.mdb";
    }
    void reusesOriginalKeptBefore()
    {
        QFETCH(QString, before);
        QFETCH(QString, kept);
        QVERIFY(makeJet4Library(library()));
        const QByteArray original = fileBytes(library());
        const QString first = m_folder->filePath("Courses1_original_jet4.mdb");
        if (before == "link")
            QVERIFY(::link(QFile::encodeName(library()).constData(), QFile::encodeName(first).constData()) == 0);
        else if (before == "copy")
            QVERIFY(QFile::copy(library(), first));
        else
            m_folder->writeFile("Courses1_original_jet4.mdb", damaged(original, "rename column"));
        const QByteArray firstBytes = fileBytes(first);
        QCOMPARE(LibraryConversion::keptOriginalPath(library(), LegacyFormat::Kind::Jet4), m_folder->filePath(kept));

        const LibraryConversion::Result result = LibraryConversion::convert(library(), "Courses", "DogData");
        QCOMPARE(result.courses, 6);
        QCOMPARE(result.keptOriginal, m_folder->filePath(kept));
        QCOMPARE(fileBytes(result.keptOriginal), original);
        QCOMPARE(fileBytes(first), firstBytes);
        QStringList files{"Courses1.mdb", "Courses1_original_jet4.mdb"};
        if (before == "other")
            files.append("Courses1_original_jet4_2.mdb");
        QCOMPARE(filesIn(m_folder->path()), files);
    }

    // Stop ends the reading, and the check of the new file as well, leaving the file as it was.
    void stopsWhenAsked_data()
    {
        QTest::addColumn<bool>("whileChecking");
        QTest::addColumn<int>("stopAtCall");
        QTest::newRow("reading") << false << 3;
        // The first call of the checking stage comes before the check begins.
        QTest::newRow("checking") << true << 2;
    }

    void stopsWhenAsked()
    {
        QFETCH(bool, whileChecking);
        QFETCH(int, stopAtCall);
        QVERIFY(makeJet4Library(library(), 3000, 9000));
        const QByteArray original = fileBytes(library());
        int calls = 0;
        try {
            LibraryConversion::convert(library(), "Courses", "DogData", [&](LibraryConversion::Stage stage, qint64, qint64) {
                if (whileChecking && stage != LibraryConversion::Stage::Checking)
                    return true;
                return ++calls < stopAtCall;
            });
            QFAIL("not stopped");
        } catch (const AppError& failure) {
            QCOMPARE(failure.number(), LibraryConversion::Stopped);
        }
        QCOMPARE(calls, stopAtCall);
        QCOMPARE(fileBytes(library()), original);
        QCOMPARE(filesIn(m_folder->path()), QStringList{"Courses1.mdb"});
    }

    // The two tables are read at once; a stop while both readers run ends both and leaves the file.
    void stopWhileBothTablesAreReadEndsBothReaders()
    {
        const int courses = 30000, results = 30000;
        QVERIFY(makeJet4Library(library(), courses, results));
        const QByteArray original = fileBytes(library());
        int readersAtStop = -1;
        try {
            LibraryConversion::convert(library(), "Courses", "DogData", [&](LibraryConversion::Stage stage, qint64 done, qint64 total) {
                // Both tables announced and neither near its end (more rows to come than a pipe
                // holds): both readers are still at work.
                if (stage != LibraryConversion::Stage::Reading || total != courses + results || done >= courses - 2000)
                    return true;
                readersAtStop = int(readerChildren().size());
                return false;
            });
            QFAIL("not stopped");
        } catch (const AppError& failure) {
            QCOMPARE(failure.number(), LibraryConversion::Stopped);
        }
        QCOMPARE(readersAtStop, 2);
        QCOMPARE(readerChildren(), QList<int>());
        QCOMPARE(fileBytes(library()), original);
        QCOMPARE(filesIn(m_folder->path()), QStringList{"Courses1.mdb"});
    }

    // A table that cannot be read ends the reading of the other one too, with the failure's message.
    void failureOfOneTableEndsTheOtherReader_data()
    {
        QTest::addColumn<QString>("coursesTable");
        QTest::addColumn<QString>("resultsTable");
        QTest::addColumn<QString>("message");
        QTest::newRow("courses missing") << "Parcours" << "DogData" << "no table named \"Parcours\"";
        QTest::newRow("results missing") << "Courses" << "Resultats" << "no table named \"Resultats\"";
    }
    void failureOfOneTableEndsTheOtherReader()
    {
        QFETCH(QString, coursesTable);
        QFETCH(QString, resultsTable);
        QFETCH(QString, message);
        QVERIFY(makeJet4Library(library(), 20000, 20000));
        const QByteArray original = fileBytes(library());
        qint64 mostRead = 0;
        try {
            LibraryConversion::convert(library(), coursesTable, resultsTable, [&](LibraryConversion::Stage, qint64 done, qint64) {
                mostRead = std::max(mostRead, done);
                return true;
            });
            QFAIL("converted a library without one of its tables");
        } catch (const AppError& failure) {
            QVERIFY2(failure.description().contains(message), qPrintable(failure.description()));
            QVERIFY2(failure.description().contains("left as it was"), qPrintable(failure.description()));
        }
        QVERIFY2(mostRead < 20000, qPrintable(QString::number(mostRead))); // the other table was not read whole
        QCOMPARE(readerChildren(), QList<int>());
        QCOMPARE(fileBytes(library()), original);
        QCOMPARE(filesIn(m_folder->path()), QStringList{"Courses1.mdb"});
    }

    // A reader ended from outside (another program, the system short of memory) gives a message
    // that says so, not that the file is damaged; Kestrova goes on.
    void readerEndedFromOutsideGivesMessage_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("message");
        QTest::newRow("SIGKILL") << int(SIGKILL) << "the reader was ended from outside by SIGKILL";
        QTest::newRow("SIGTERM") << int(SIGTERM) << "the reader was ended from outside by SIGTERM";
    }
    void readerEndedFromOutsideGivesMessage()
    {
        QFETCH(int, signal);
        QFETCH(QString, message);
        QVERIFY(makeJet4Library(library(), 1000, 3000)); // more than the pipe holds: the reader still runs
        int rows = 0;
        LegacyReader::Handlers handlers;
        handlers.row = [&](const LegacyReader::Row&) {
            if (++rows != 100)
                return;
            // Signals a sanitizer's handler in the reader leaves alone: it has nothing to report.
            for (int pid : readerChildren())
                ::kill(pid, signal);
        };
        try {
            LegacyReader::read(library(), {"Courses", "DogData"}, handlers);
            QFAIL("the reader's end was not noticed");
        } catch (const AppError& failure) {
            QVERIFY2(failure.description().contains(message), qPrintable(failure.description()));
            QVERIFY2(!failure.description().contains("damaged"), qPrintable(failure.description()));
        }
        QVERIFY(rows >= 100 && rows < 4000);
    }

    // A reader that sends nothing more (caught in a loop on a damaged page; here held still) is
    // ended after a time that grows with the file, with a message; Stop ends it at once.
    void stuckReaderIsEnded_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("silent too long") << false;
        QTest::newRow("stopped") << true;
    }
    void stuckReaderIsEnded()
    {
        QFETCH(bool, stop);
        QVERIFY(makeJet4Library(library(), 1000, 3000)); // more than the pipe holds: the reader still runs
        const std::chrono::milliseconds limit = LegacyReader::silenceLimit(QFileInfo(library()).size());
        QVERIFY(limit >= std::chrono::seconds(10) && limit < std::chrono::seconds(15));
        QCOMPARE(LegacyReader::silenceLimit(qint64(400) << 20), std::chrono::milliseconds(110000));
        QElapsedTimer sinceStuck;
        QElapsedTimer sinceStop;
        LegacyReader::Handlers handlers;
        handlers.row = [&](const LegacyReader::Row&) {
            if (sinceStuck.isValid())
                return;
            for (int pid : readerChildren())
                ::kill(pid, SIGSTOP);
            sinceStuck.start();
        };
        handlers.keepGoing = [&] {
            if (!stop || !sinceStuck.isValid() || sinceStuck.elapsed() < 1000)
                return true;
            sinceStop.start();
            return false;
        };
        try {
            LegacyReader::read(library(), {"Courses", "DogData"}, handlers);
            QFAIL("a stuck reader was waited for to its end");
        } catch (const AppError& failure) {
            if (stop) {
                QCOMPARE(failure.number(), LegacyReader::Stopped);
                QVERIFY2(sinceStop.elapsed() < 500, qPrintable(QString::number(sinceStop.elapsed())));
            } else {
                QVERIFY2(failure.description().contains("the reader sent nothing for 10 seconds"), qPrintable(failure.description()));
                QVERIFY(sinceStuck.elapsed() >= limit.count());
                QVERIFY2(sinceStuck.elapsed() < limit.count() + 3000, qPrintable(QString::number(sinceStuck.elapsed())));
            }
        }
        QCOMPARE(readerChildren(), QList<int>());
    }

    // Merging: rows equal in every column are skipped, rows that differ in one column come.
    void mergeSkipsOnlyEqualRows()
    {
        {
            CourseDatabase database;
            database.open(); // the library, empty
        }
        const QString other = m_folder->filePath("other.mdb");
        const QString longPath = "C:\\" + QString(244, 'p') + "\\map.jpg"; // 255 characters
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
            db.setDatabaseName(other);
            QVERIFY(db.open());
            CourseDatabase::createSchema(db, other);
            QSqlQuery insert(db);
            QVERIFY(insert.prepare("INSERT INTO Courses (Filename, FilePath, Notes) VALUES (?, ?, ?)"));
            // The same picture name in two folders; the same course twice; letter case apart.
            const QList<QStringList> courses{{"map.jpg", longPath, "a"}, {"map.jpg", "D:\\maps\\map.jpg", "a"},
                                             {"map.jpg", "D:\\maps\\map.jpg", "a"}, {"MAP.jpg", "D:\\maps\\map.jpg", "a"}};
            for (const QStringList& course : courses) {
                for (int i = 0; i < 3; ++i)
                    insert.bindValue(i, course.at(i));
                QVERIFY(insert.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("other");
        // Rows are compared with the library as it was before: a file's own equal rows all come.
        LibraryMerge::Report first = LibraryMerge::merge(other, "Courses", "DogData");
        QCOMPARE(first.courses.came, 4);
        QCOMPARE(first.courses.skipped, 0);
        QCOMPARE(single(library(), "SELECT count(*) FROM Courses WHERE FilePath = '" + longPath + "'").toInt(), 1);
        LibraryMerge::Report second = LibraryMerge::merge(other, "Courses", "DogData");
        QCOMPARE(second.courses.came, 0);
        QCOMPARE(second.courses.skipped, 4);
        QCOMPARE(single(library(), "SELECT count(*) FROM Courses").toInt(), 4);
    }

    // The same result twice in a file of the earlier program, neither in the library: both come.
    void mergeBringsFileOwnEqualRows()
    {
        const QString earlier = m_folder->filePath("earlier.mdb");
        QVERIFY(makeJet4Library(earlier));
        const QList<QByteArray> zoe = readAll(earlier, {"DogData"}).first().rows.at(2);
        QCOMPARE(QString::fromUtf8(zoe.first()), QString::fromUtf8("Zoë"));
        // Bär's result, on the same course, is stored in as many bytes: its values are overwritten
        // with Zoë's, from the name to the last column (each text one byte a letter after a two-byte
        // mark, the note after its 12-byte memo header).
        qsizetype span = 12;
        for (const QByteArray& value : zoe)
            span += 2 + QString::fromUtf8(value).toLatin1().size();
        QByteArray bytes = fileBytes(earlier);
        const qsizetype from = bytes.indexOf(QByteArray("\xFF\xFEZo\xEB"));
        const qsizetype to = bytes.indexOf(QByteArray("\xFF\xFE" "B\xE4r"));
        QVERIFY(from > 0 && to > 0);
        bytes.replace(to, span, bytes.mid(from, span));
        m_folder->writeFile("earlier.mdb", bytes);
        const QList<QList<QByteArray>> rows = readAll(earlier, {"DogData"}).first().rows;
        QCOMPARE(rows.size(), 12);
        QCOMPARE(rows.at(8), zoe);

        {
            CourseDatabase database;
            database.open();
        }
        const LibraryMerge::Report report = LibraryMerge::merge(earlier, "Courses", "DogData");
        QCOMPARE(report.results.came, 12);
        QCOMPARE(report.results.skipped, 0);
        QCOMPARE(single(library(), QString::fromUtf8("SELECT count(*) FROM DogData WHERE Dog_name = 'Zoë'")).toInt(), 2);
        const LibraryMerge::Report again = LibraryMerge::merge(earlier, "Courses", "DogData");
        QCOMPARE(again.results.came, 0);
        QCOMPARE(again.results.skipped, 12);
    }

    // A table that gives more rows than it counts (a damaged page) is refused with the whole file.
    void mergeRefusesTableGivingOtherRowsThanItCounts()
    {
        QVERIFY(makeJet4Library(m_folder->filePath("earlier.mdb")));
        const QByteArray bytes = damaged(fileBytes(m_folder->filePath("earlier.mdb")), "page claims 65535 rows");
        QVERIFY(!bytes.isEmpty());
        m_folder->writeFile("earlier.mdb", bytes);
        {
            CourseDatabase database;
            database.open();
        }
        const QByteArray before = fileBytes(library());
        try {
            LibraryMerge::merge(m_folder->filePath("earlier.mdb"), "Courses", "DogData");
            QFAIL("imported a damaged table");
        } catch (const AppError& failure) {
            QVERIFY2(failure.description().contains("its table for Courses holds 6 rows, but"), qPrintable(failure.description()));
            QVERIFY2(failure.description().endsWith("The library was left as it was."), qPrintable(failure.description()));
        }
        QCOMPARE(fileBytes(library()), before);
        QCOMPARE(single(library(), "SELECT count(*) FROM Courses").toInt(), 0);
    }

    // The progress of an import is one bar over both tables: the total is known from the start.
    void mergeProgressGoesOverBothTables()
    {
        QVERIFY(makeJet4Library(m_folder->filePath("earlier.mdb"), 3000, 9000));
        {
            CourseDatabase database;
            database.open();
        }
        QList<std::pair<qint64, qint64>> calls;
        LibraryMerge::merge(m_folder->filePath("earlier.mdb"), "Courses", "DogData", [&](qint64 done, qint64 total) {
            calls.append({done, total});
            return true;
        });
        qint64 last = 0;
        int counted = 0;
        for (const auto& [done, total] : calls) {
            if (total == 0)
                continue; // before the first table is announced, and the register of dogs after
            QCOMPARE(total, 12000);
            QVERIFY2(done >= last, qPrintable(QStringLiteral("%1 after %2").arg(done).arg(last)));
            last = done;
            ++counted;
        }
        QVERIFY(counted > 3);
        QVERIFY(last > 3000);
    }

    // Killed at any point, the library is the original file untouched or the whole converted one;
    // a conversion after that one succeeds.
    void killedConversionLeavesOriginalOrWhole()
    {
        const QString pristine = m_folder->filePath("pristine.mdb");
        QVERIFY(makeJet4Library(pristine, 800, 2400));
        const QByteArray original = fileBytes(pristine);
        QDir().mkdir(m_folder->filePath("lib"));
        const QString target = m_folder->filePath("lib/Courses1.mdb");

        QVERIFY(QFile::copy(pristine, target));
        QProcess counting;
        QElapsedTimer clock;
        clock.start();
        counting.start(QStringLiteral(CONVERSION_CHILD), {target, "count"});
        QVERIFY(counting.waitForFinished(120000));
        const qint64 wholeRun = qMax<qint64>(clock.elapsed(), 1);
        QCOMPARE(counting.exitCode(), 0);
        const qint64 calls = counting.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(calls > 3);

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("random points from seed %u over %lld progress calls", seed, calls);
        QRandomGenerator random(seed);
        int converted = 0, asBefore = 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            QDir(m_folder->filePath("lib")).removeRecursively();
            QDir().mkdir(m_folder->filePath("lib"));
            QVERIFY(QFile::copy(pristine, target));
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

            // The last calls are those just before and after the original is kept.
            const bool byCall = attempt < 5;
            const qint64 point = attempt < 2 ? calls - attempt : 1 + random.bounded(calls);
            QProcess child;
            child.start(QStringLiteral(CONVERSION_CHILD), {target, byCall ? QString::number(point) : "-1"});
            QVERIFY(child.waitForStarted());
            if (!byCall) {
                QThread::msleep(random.bounded(wholeRun));
                if (child.state() == QProcess::Running && child.processId() > 0) // never pid 0, this process group
                    ::kill(child.processId(), SIGKILL);
            }
            QVERIFY(child.waitForFinished(120000));
            const QString where = byCall ? QStringLiteral("killed at call %1").arg(point) : QStringLiteral("killed by time");

            if (fileBytes(target) == original) {
                ++asBefore;
            } else {
                ++converted;
                QCOMPARE(single(target, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
                QVERIFY2(single(target, "SELECT count(*) FROM Courses").toInt() == 800, qPrintable(where));
                QVERIFY2(single(target, "SELECT count(*) FROM DogData").toInt() == 2400, qPrintable(where));
                QCOMPARE(fileBytes(m_folder->filePath("lib/Courses1_original_jet4.mdb")), original);
            }
            // Killed just before the new library takes the name, with the original kept beside: converting
            // again brings the library across all the same.
            if (attempt < 2 && LegacyFormat::of(target) != LegacyFormat::Kind::None) {
                const LibraryConversion::Result again = LibraryConversion::convert(target, "Courses", "DogData");
                QCOMPARE(again.courses, 800);
                QCOMPARE(fileBytes(again.keptOriginal), original);
                // The original kept by the killed conversion is the one kept: never a second copy.
                QCOMPARE(filesIn(m_folder->filePath("lib")), (QStringList{"Courses1.mdb", "Courses1_original_jet4.mdb"}));
            }
        }
        qInfo("%d left as before, %d converted", asBefore, converted);
        QVERIFY(asBefore > 0);
    }
};

QTEST_MAIN(TestLegacyLibrary)
#include "TestLegacyLibrary.moc"
