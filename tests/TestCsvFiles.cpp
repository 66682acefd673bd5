/*
 * Exercises the CSV layer against real temporary files and, where a test needs one, an opened
 * CourseDatabase: CsvWriter fields and lines, CsvReader's splitting, refusals and limits,
 * FormulaGuard's unguarding, RecordsetExport from a Recordset to a file, and ResultsImport into
 * DogData. Each test function gets its own TempProgramFolder from init, dropped in cleanup. The
 * readBytes and failureReading helpers always write over in.csv before reading, so each call
 * replaces what the previous one wrote. Reads use wholeTable unless a test is about what the table
 * keeps, and failures are checked through the AppError that reading or importing throws.
 */
#include "app/AppError.h"
#include "app/SharedState.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/Recordset.h"
#include "csv/CsvReader.h"
#include "csv/CsvWriter.h"
#include "csv/FormulaGuard.h"
#include "csv/RecordsetExport.h"
#include "csv/ResultsImport.h"
#include "support/NonRegularFiles.h"
#include "support/TempProgramFolder.h"

#include <QSqlQuery>
#include <QtTest>

// Writing and reading CSV files, on real files and a real library.
namespace {

// A QVariant of type QString that is null, unlike QString("") which is empty; the tests use it to
// check that null and empty text are written and read apart.
QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

// Renders each value as text for QCOMPARE, showing a null value as <null> so that it never
// compares equal to an empty text.
QStringList texts(const QVector<QVariant>& values)
{
    QStringList shown;
    for (const QVariant& value : values)
        shown << (value.isNull() ? QStringLiteral("<null>") : value.toString());
    return shown;
}

// Enough for every row and refused line of the small files here.
constexpr CsvReader::Kept wholeTable{100, 100};

// Gives each refused line as "line: reason", so a whole list of refusals can be compared in one
// QCOMPARE.
QStringList refusals(const CsvTable& table)
{
    QStringList lines;
    for (const CsvRefusal& refusal : table.refused)
        lines << QStringLiteral("%1: %2").arg(refusal.line).arg(refusal.reason);
    return lines;
}

}

class TestCsvFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

    // Writes bytes over in.csv and reads it with wholeTable; any AppError the read throws passes
    // on to the test.
    CsvTable readBytes(const QByteArray& bytes)
    {
        m_folder->writeFile(QStringLiteral("in.csv"), bytes);
        return CsvReader::read(m_folder->filePath(QStringLiteral("in.csv")), wholeTable);
    }

    // Writes bytes over in.csv and returns the description of the AppError that reading it throws.
    QString failureReading(const QByteArray& bytes)
    {
        m_folder->writeFile(QStringLiteral("in.csv"), bytes);
        return failureReadingFile(m_folder->filePath(QStringLiteral("in.csv")));
    }

    // Returns an empty string when the read succeeds, so a test that checks the text with
    // contains() fails on a file that was expected to be refused.
    static QString failureReadingFile(const QString& path)
    {
        try {
            CsvReader::read(path, wholeTable);
        } catch (const AppError& error) {
            return error.description();
        }
        return QString();
    }

private Q_SLOTS:
    // A new temporary folder for every test function, released after it, so no file of one test is
    // seen by the next.
    void init() { m_folder = std::make_unique<TempProgramFolder>(); }
    void cleanup() { m_folder.reset(); }

    // What a spreadsheet would run is written as text; numbers and other text keep their form.
    void valuesAreWrittenSoThatNoneRunsAsAFormula_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("field");
        // Text starting with =, +, -, @, a tab or a carriage return gets a leading quote; a field
        // holding a comma, quote, carriage return or line feed is also wrapped in double quotes
        // with inner quotes doubled, as the link and carriage return rows show.
        QTest::newRow("formula") << QVariant(QStringLiteral("=1+2")) << QByteArray("'=1+2");
        QTest::newRow("link formula with a comma")
            << QVariant(QStringLiteral("=HYPERLINK(\"http://x\",\"y\")")) << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
        QTest::newRow("plus") << QVariant(QStringLiteral("+cmd|' /C calc'!A0")) << QByteArray("'+cmd|' /C calc'!A0");
        QTest::newRow("minus sum") << QVariant(QStringLiteral("-2+3")) << QByteArray("'-2+3");
        QTest::newRow("at") << QVariant(QStringLiteral("@SUM(A1)")) << QByteArray("'@SUM(A1)");
        QTest::newRow("tab") << QVariant(QStringLiteral("\t=1")) << QByteArray("'\t=1");
        QTest::newRow("carriage return") << QVariant(QStringLiteral("\r=1")) << QByteArray("\"'\r=1\"");
        // A leading - or + stays unguarded when the whole text reads as a number, as -3, -3.25 and
        // +1e5 do; a lone - is no number and is guarded.
        QTest::newRow("negative number") << QVariant(QStringLiteral("-3")) << QByteArray("-3");
        QTest::newRow("negative decimal") << QVariant(QStringLiteral("-3.25")) << QByteArray("-3.25");
        QTest::newRow("signed number") << QVariant(QStringLiteral("+1e5")) << QByteArray("+1e5");
        QTest::newRow("lone minus") << QVariant(QStringLiteral("-")) << QByteArray("'-");
        // A value that already starts with a quote before a formula gets a second one, so reading
        // takes off just one and gives back '=x; before text or a number the quote is written as
        // it is.
        QTest::newRow("a quote before a formula") << QVariant(QStringLiteral("'=x")) << QByteArray("''=x");
        QTest::newRow("a quote before text") << QVariant(QStringLiteral("'tis")) << QByteArray("'tis");
        QTest::newRow("a quote before a number") << QVariant(QStringLiteral("'-3")) << QByteArray("'-3");
        QTest::newRow("text") << QVariant(QStringLiteral("Rex")) << QByteArray("Rex");
        QTest::newRow("comma") << QVariant(QStringLiteral("1st, clean")) << QByteArray("\"1st, clean\"");
        QTest::newRow("quotes") << QVariant(QStringLiteral("said \"go\"")) << QByteArray("\"said \"\"go\"\"\"");
        QTest::newRow("line break") << QVariant(QStringLiteral("a\r\nb")) << QByteArray("\"a\r\nb\"");
        // Blanks around text are kept, and empty text is written as "" while null is written as
        // nothing, so the two stay apart in the file.
        QTest::newRow("blanks kept") << QVariant(QStringLiteral(" a ")) << QByteArray(" a ");
        QTest::newRow("empty text") << QVariant(QString(QLatin1String(""))) << QByteArray("\"\"");
        QTest::newRow("null") << nullText() << QByteArray();
        QTest::newRow("number") << QVariant(-12.5) << QByteArray("-12.5");
        QTest::newRow("not latin") << QVariant(QStringLiteral("Fl\u00e4ck \u72ac")) << QByteArray("Fl\xc3\xa4""ck \xe7\x8a\xac");
    }
    void valuesAreWrittenSoThatNoneRunsAsAFormula()
    {
        QFETCH(QVariant, value);
        QFETCH(QByteArray, field);
        // The exact bytes of one field, with no line ending.
        QCOMPARE(CsvWriter::field(value), field);

        // Read back, each value is what it was: the quote added is taken off again, and only that.
        const CsvTable table = readBytes(CsvWriter::line({QStringLiteral("v"), QStringLiteral("w")})
                                         + CsvWriter::line({value, QStringLiteral("end")}));
        QCOMPARE(refusals(table), QStringList());
        QCOMPARE(table.rows.size(), 1);
        const QVariant read = table.rows.constFirst().values.constFirst();
        // Null must come back null and text must come back unchanged, which also shows the reader
        // removes the writer's guarding quote and no more.
        QCOMPARE(read.isNull(), value.isNull());
        QCOMPARE(read.toString(), value.toString());
    }

    // A quote that the file's maker put before a formula is taken as that guard; one before
    // anything else is part of the value.
    void aGuardingQuoteIsTakenOffOnlyBeforeAFormula_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("value");
        QTest::newRow("before a formula") << "'=SUM(A1)" << "=SUM(A1)";
        // Matches the writer, which leaves '-3 as it is because -3 is a number, so reading must
        // not take its quote off.
        QTest::newRow("before a number") << "'-3" << "'-3";
        QTest::newRow("before text") << "'tis" << "'tis";
        QTest::newRow("alone") << "'" << "'";
        QTest::newRow("a formula unguarded") << "=1+2" << "=1+2";
    }
    void aGuardingQuoteIsTakenOffOnlyBeforeAFormula()
    {
        QFETCH(QString, cell);
        QFETCH(QString, value);
        QCOMPARE(FormulaGuard::unguarded(cell), value);
    }

    void linesEndInCarriageReturnAndLineFeed()
    {
        // A null between two values is written as no characters at all, giving a,,c; every line
        // ends in CR LF.
        QCOMPARE(CsvWriter::line({QStringLiteral("a"), nullText(), QStringLiteral("c")}), QByteArray("a,,c\r\n"));
        // A row of one empty value is no blank line, which a reader would skip.
        QCOMPARE(CsvWriter::line({nullText()}), QByteArray("\"\"\r\n"));
    }

    // A mark at the start, CR LF, LF, a quoted line break, blank lines: every row is read and
    // known by the line it starts on.
    void rowsAreKnownByTheLineTheyStartOn()
    {
        const CsvTable table = readBytes("\xEF\xBB\xBF"
                                         "Dog_name,Notes\r\n"
                                         "Rex,\"two\r\nlines\"\r\n"
                                         "\r\n"
                                         "Ace,\"\"\n"
                                         "Zed,\n"
                                         "\xEF\xBB\xBF"
                                         "Bo,x");
        QCOMPARE(table.header, (QStringList{"Dog_name", "Notes"}));
        QCOMPARE(refusals(table), QStringList());
        QCOMPARE(table.rows.size(), 4);
        QList<qint64> lines;
        for (const CsvRow& row : table.rows)
            lines << row.line;
        QCOMPARE(lines, (QList<qint64>{2, 5, 6, 7}));
        QCOMPARE(texts(table.rows.at(0).values), (QStringList{"Rex", "two\r\nlines"}));
        // A quoted empty field reads as empty text, while the bare empty field after Zed reads as
        // null.
        QCOMPARE(texts(table.rows.at(1).values), (QStringList{"Ace", ""}));
        QCOMPARE(texts(table.rows.at(2).values), (QStringList{"Zed", "<null>"}));
        // Only the file's own mark is dropped: one inside is a character of the value.
        QCOMPARE(texts(table.rows.at(3).values), (QStringList{QStringLiteral("\ufeffBo"), "x"}));
    }

    // A line that does not fit is named with its number and why; the lines round it are read.
    void linesThatDoNotFitAreRefusedByNumber_data()
    {
        QTest::addColumn<QByteArray>("badLine");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("nextLine");
        QTest::newRow("too few values") << QByteArray("Rex,1") << "3: it has 2 values where the header row names 3 columns."
                                        << 4;
        QTest::newRow("too many values") << QByteArray("Rex,1,2,3")
                                         << "3: it has 4 values where the header row names 3 columns." << 4;
        // A bad encoding is reported by the position of the value in the row, counting from 1.
        QTest::newRow("not UTF-8") << QByteArray("Rex,\xff\xfe,2") << "3: value 2 is not UTF-8 text." << 4;
        QTest::newRow("a lone surrogate") << QByteArray("Rex,\xed\xa0\x80,2") << "3: value 2 is not UTF-8 text." << 4;
        // 10 << 20 is 10,485,760 bytes, ten times the 1,048,576 a value may hold; the figures in
        // the reason are printed with thousands separators.
        QTest::newRow("10 MB in one value") << "Rex,\"" + QByteArray(10 << 20, 'x') + "\",2"
                                            << "3: value 2 is 10,485,760 bytes long; a value may hold up to 1,048,576 bytes."
                                            << 4;
        QTest::newRow("a line break in a long value")
            << "Rex,\"" + QByteArray(2 << 20, 'x') + "\r\n\",2"
            << "3: value 2 is 2,097,154 bytes long; a value may hold up to 1,048,576 bytes." << 5;
        // Each quoted value is exactly 1 << 20 bytes, the most one value may hold, so neither
        // alone is refused; with Rex beside them the row holds more than 2,097,152 bytes.
        QTest::newRow("values too long together")
            << "Rex,\"" + QByteArray(1 << 20, 'x') + "\",\"" + QByteArray(1 << 20, 'y') + "\""
            << "3: its values hold more than 2,097,152 bytes together, the most a row may hold." << 4;
        // Rex and 99,999 repetitions of ,1 give 100,000 values, reported as a count that differs
        // from the header rather than as a column limit.
        QTest::newRow("100,000 values") << "Rex" + QByteArray(",1").repeated(99999)
                                        << "3: it has 100,000 values where the header row names 3 columns." << 4;
    }
    void linesThatDoNotFitAreRefusedByNumber()
    {
        QFETCH(QByteArray, badLine);
        QFETCH(QString, reason);
        QFETCH(int, nextLine);
        // Ace before the bad line and Zed after it must both be read, so one refusal does not stop
        // the reading.
        const CsvTable table = readBytes("Dog_name,Notes,Points\r\nAce,a,1\r\n" + badLine + "\r\nZed,z,3\r\n");
        QCOMPARE(refusals(table), QStringList{reason});
        // refusedCount and rowCount count refused lines and rows apart from the lists kept in the
        // table.
        QCOMPARE(table.refusedCount, qint64(1));
        QCOMPARE(table.rowCount, qint64(2));
        QCOMPARE(table.rows.size(), 2);
        QCOMPARE(texts(table.rows.at(0).values), (QStringList{"Ace", "a", "1"}));
        QCOMPARE(texts(table.rows.at(1).values), (QStringList{"Zed", "z", "3"}));
        QCOMPARE(table.rows.at(1).line, nextLine);
    }

    // A file that is no table says why, naming the line; nothing of it is taken.
    void aFileThatIsNoTableSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        // A file of no bytes and one holding only the mark and blank lines both count as empty.
        QTest::newRow("empty") << QByteArray() << "it is empty";
        QTest::newRow("only a mark and blank lines") << QByteArray("\xEF\xBB\xBF\r\n\r\n") << "it is empty";
        // A quote is allowed only at the start of a value; fa"st and "x"y break the file as a
        // whole rather than being refused as one line.
        QTest::newRow("a quote inside a value") << QByteArray("a,b\r\nRex,fa\"st\r\n") << "line 2 has a quote where none may be";
        QTest::newRow("text after a closing quote") << QByteArray("a,b\r\nRex,ok\r\n\"x\"y,z\r\n")
                                                    << "line 3 has a quote where none may be";
        QTest::newRow("a quote never closed") << QByteArray("a,b\r\nRex,ok\r\nZed,\"open\r\nmore\r\n")
                                              << "the quoted value that starts on line 3 is never closed";
        // An unreadable header is fatal, unlike the same fault in a data row, which is only
        // refused.
        QTest::newRow("a header that is not UTF-8") << QByteArray("a,\xff\r\nRex,ok\r\n")
                                                    << "Its header row (line 1) cannot be read: value 2 is not UTF-8 text.";
        // 4000 NUL bytes in a row's value make the whole file fail, and the message gives the
        // header name of the column.
        QTest::newRow("NULs in a value") << "a,Time\r\nRex,1\r\nAce,3" + QByteArray(4000, '\0') + "\r\nZed,2\r\n"
                                         << "line 3 holds a NUL character in column 2 (\"Time\")";
        QTest::newRow("a NUL in a quoted value's second line")
            << QByteArray("a,b\r\nRex,\"one\r\ntw") + '\0' + "o\"\r\n" << "line 3 holds a NUL character in column 2 (\"b\")";
        // For the header the expected text stops at the comma after the column number, with no
        // name in brackets as the data-row cases have.
        QTest::newRow("a NUL in the header") << QByteArray("a,") + '\0' + "\r\nRex,ok\r\n"
                                             << "line 1 holds a NUL character in column 2,";
        // The explicit length of 12 keeps the NULs in the literal, where the one-argument
        // constructor would stop at the first; such a file fails on its first NUL, in column 1.
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe" "a\0,\0b\0\r\0\n\0", 12)
                                << "line 1 holds a NUL character in column 1,";
        // One more than the 255 columns a header may name.
        QTest::newRow("256 columns") << "a" + QByteArray(",a").repeated(255) + "\r\nRex\r\n"
                                     << "its header row (line 1) names more than 255 columns";
        // 524,289 commas and no line ending make one line of 524,290 empty names, refused by the
        // same column limit.
        QTest::newRow("524,290 columns in one line") << QByteArray(",").repeated(524289)
                                                     << "its header row (line 1) names more than 255 columns";
    }
    void aFileThatIsNoTableSaysWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString failure = failureReading(bytes);
        // Every fatal failure also says that nothing was imported.
        QVERIFY2(failure.contains(why), qPrintable(failure));
        QVERIFY2(failure.contains(QLatin1String("Nothing was imported.")), qPrintable(failure));
        // Reading a refused file leaves its bytes unchanged.
        QCOMPARE(m_folder->readFile(QStringLiteral("in.csv")), bytes);
    }

    // The most columns a header may name: the row under them is read like any other.
    void aHeaderOfTheMostColumnsIsRead()
    {
        // The header repeats the name c after c1, and the test expects it read in full with no
        // refusal, so repeated names in a header do not stop the reading.
        const QByteArray names = "c1" + QByteArray(",c").repeated(CsvReader::columnLimit - 1);
        const QByteArray values = "1" + QByteArray(",2").repeated(CsvReader::columnLimit - 1);
        const CsvTable table = readBytes(names + "\r\n" + values + "\r\n");
        QCOMPARE(table.header.size(), CsvReader::columnLimit);
        QCOMPARE(refusals(table), QStringList());
        QCOMPARE(table.rows.size(), 1);
        QCOMPARE(table.rows.constFirst().values.size(), CsvReader::columnLimit);
    }

    void aFileThatCannotBeOpenedSaysWhy()
    {
        try {
            // none.csv is never written, so opening it fails and read throws an AppError naming
            // the file.
            CsvReader::read(m_folder->filePath(QStringLiteral("none.csv")), wholeTable);
            QFAIL("a missing file was read");
        } catch (const AppError& error) {
            QVERIFY2(error.description().contains(QLatin1String("none.csv cannot be read")),
                     qPrintable(error.description()));
        }
    }

    // However long the file, the table keeps its first rows, their values cut for showing, and its
    // first refused lines, and counts the rest; every row is handed over whole, in order, in
    // batches of a bounded size.
    void onlyWhatIsShownIsKeptAndEveryRowIsHandedOver()
    {
        // 2,500 rows with a ragged one-value line after every 100th, giving 25 refusals.
        QByteArray bytes("Dog_name,Points\r\n");
        for (int i = 1; i <= 2500; ++i) {
            bytes += "Dog " + QByteArray::number(i) + "," + QByteArray::number(i) + "\r\n";
            if (i % 100 == 0)
                bytes += "ragged\r\n";
        }
        m_folder->writeFile(QStringLiteral("in.csv"), bytes);
        QList<qint64> lines;
        QList<int> batches;
        // With {3, 2, 4} the table keeps three rows and two refusals here, and the third row kept
        // comes back shortened; the callback is given every row in batches.
        const CsvTable table =
            CsvReader::read(m_folder->filePath(QStringLiteral("in.csv")), {3, 2, 4}, {}, [&](const QVector<CsvRow>& batch) {
                batches << int(batch.size());
                for (const CsvRow& row : batch) {
                    // Rows arrive in file order and whole: the n-th row handed over must be Dog n
                    // with n points.
                    QCOMPARE(row.values.value(0).toString(), QStringLiteral("Dog %1").arg(lines.size() + 1));
                    QCOMPARE(row.values.value(1).toString(), QString::number(lines.size() + 1));
                    lines << row.line;
                }
            });
        QCOMPARE(table.rowCount, qint64(2500));
        QCOMPARE(table.refusedCount, qint64(25));
        QCOMPARE(table.rows.size(), 3);
        // Dog 3 is kept as its first four characters and an ellipsis, while the callback still got
        // it whole.
        QCOMPARE(texts(table.rows.at(2).values), (QStringList{QStringLiteral("Dog \u2026"), "3"}));
        QCOMPARE(refusals(table), (QStringList{"102: it has 1 value where the header row names 2 columns.",
                                               "203: it has 1 value where the header row names 2 columns."}));
        QCOMPARE(lines.size(), 2500);
        // The last row follows the header, 2,499 rows and 24 ragged lines: 1 + 2,499 + 24 + 1 =
        // 2,525.
        QCOMPARE(lines.constLast(), qint64(2500 + 24 + 1));
        // No batch holds more than CsvReader::batchRows rows, and at least one holds that many.
        QCOMPARE(*std::max_element(batches.cbegin(), batches.cend()), CsvReader::batchRows);
    }

    // A FIFO would keep the reading waiting for a writer for ever, /dev/zero never ends: neither is
    // opened.
    void onlyOrdinaryFilesAreRead_data()
    {
        QTest::addColumn<SpecialFile>("kind");
        QTest::newRow("FIFO") << SpecialFile::Fifo;
        QTest::newRow("link to /dev/zero") << SpecialFile::LinkToZeroDevice;
    }
    void onlyOrdinaryFilesAreRead()
    {
        QFETCH(SpecialFile, kind);
        const QString path = m_folder->filePath(QStringLiteral("results.csv"));
        QVERIFY(makeSpecialFile(kind, path));
        const QString failure = failureReadingFile(path);
        QVERIFY2(failure.contains(QLatin1String("results.csv cannot be read: it is not an ordinary file")),
                 qPrintable(failure));
    }

    // Stopped half-way, refused by the choice, or finding the file changed, the import leaves the
    // results as they were.
    void anImportThatFailsAddsNothing_data()
    {
        QTest::addColumn<QStringList>("choice");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<bool>("changeFile");
        QTest::addColumn<long>("failure");
        // Stopping at 2,000 of 5,000 rows, choosing Points for both columns, or changing the file
        // after it was read; the last two have stopAt 0, so the callback never stops them, and
        // each expects its own error number.
        QTest::newRow("stopped") << QStringList{"Dog_name", "Points"} << 2000 << false << ResultsImport::ImportStopped;
        QTest::newRow("a column chosen twice") << QStringList{"Points", "Points"} << 0 << false << 3265L;
        QTest::newRow("the file changed") << QStringList{"Dog_name", "Points"} << 0 << true << 3197L;
    }
    void anImportThatFailsAddsNothing()
    {
        QFETCH(QStringList, choice);
        QFETCH(int, stopAt);
        QFETCH(bool, changeFile);
        QFETCH(long, failure);
        CourseDatabase database;
        database.open();
        QSqlDatabase db = database.database();
        QSqlQuery insert(db);
        // One result already in DogData, which must be all that is left after each failed import.
        QVERIFY(insert.exec(QStringLiteral("insert into DogData (Dog_name, Points) values ('Ace', '7')")));
        QByteArray bytes("Dog_name,Points\r\n");
        for (int i = 1; i <= 5000; ++i)
            bytes += "Dog " + QByteArray::number(i) + ",1\r\n";
        m_folder->writeFile(QStringLiteral("in.csv"), bytes);
        const QString path = m_folder->filePath(QStringLiteral("in.csv"));
        // The table the handler would see, read before any change and handed to ResultsImport::add
        // with the path.
        const CsvTable shown = CsvReader::read(path, {20, 20});
        // Appending Zed makes the file differ from what was read into shown.
        if (changeFile)
            m_folder->writeFile(QStringLiteral("in.csv"), bytes + "Zed,2\r\n");

        qint64 askedAt = 0;
        try {
            ResultsImport::add(db, path, shown, choice, [&](qint64 rows) {
                askedAt = rows;
                // With stopAt 0 the import is never stopped; otherwise the callback refuses when
                // rows reaches stopAt, so askedAt ends at 2,000.
                return stopAt == 0 || rows < stopAt;
            });
            QFAIL("the import went through");
        } catch (const AppError& error) {
            // Each failure carries its own number and the same sentence that no result was
            // imported.
            QCOMPARE(error.number(), failure);
            QVERIFY2(error.description().contains(QLatin1String("No result was imported.")),
                     qPrintable(error.description()));
        }
        if (stopAt > 0)
            QCOMPARE(askedAt, qint64(stopAt));
        QSqlQuery rows(db);
        // group_concat over every row must give only Ace=7.
        QVERIFY(rows.exec(QStringLiteral("select group_concat(Dog_name || '=' || Points) from DogData")));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toString(), QStringLiteral("Ace=7"));
        // Nothing of the import is left open: the next change goes through on its own.
        QVERIFY(insert.exec(QStringLiteral("insert into DogData (Dog_name) values ('Bo')")));
    }

    // Every row of the query, not only the one on show, under a header of the query's columns.
    void aRecordSetIsWrittenWhole()
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        QVERIFY(insert.exec(QStringLiteral("insert into Courses (Filename, Club, Notes) values "
                                           "('b.jpg', 'Paws', '=cmd'), ('a.jpg', NULL, 'two\nlines'), ('c.jpg', '', '-3')")));
        Recordset set;
        set.open(QStringLiteral("select Filename, Club, Notes from Courses order by Filename"), database.database());
        // The recordset stands on its second row before the export.
        set.moveNext();

        const QString path = m_folder->filePath(QStringLiteral("courses.csv"));
        // write returns the number of rows written, all three, without the header.
        QCOMPARE(RecordsetExport::write(set, path), 3);
        // a.jpg's null Club is an empty field while c.jpg's empty Club is ""; '=cmd is guarded, -3
        // is not, and the line break in Notes is kept inside quotes.
        QCOMPARE(m_folder->readFile(QStringLiteral("courses.csv")),
                 QByteArray("Filename,Club,Notes\r\n"
                            "a.jpg,,\"two\nlines\"\r\n"
                            "b.jpg,Paws,'=cmd\r\n"
                            "c.jpg,\"\",-3\r\n"));
        // The export leaves the recordset on the row it stood on.
        QCOMPARE(set.absolutePosition(), 2);
    }

    // A typed query may give two columns one name (a course beside the course it was copied from):
    // each keeps its own values.
    void columnsOfOneNameKeepTheirOwnValues()
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        QVERIFY(insert.exec(QStringLiteral("insert into Courses (Filename, Judge) values ('a.jpg', 'Avery'), ('b.jpg', 'Blake')")));
        Recordset set;
        set.open(QStringLiteral("select a.Judge, b.Judge from Courses a, Courses b where a.Filename = 'a.jpg' and "
                                "b.Filename = 'b.jpg'"),
                 database.database());

        // Both columns are named Judge; one row is written with each value under its own column.
        QCOMPARE(RecordsetExport::write(set, m_folder->filePath(QStringLiteral("judges.csv"))), 1);
        QCOMPARE(m_folder->readFile(QStringLiteral("judges.csv")), QByteArray("Judge,Judge\r\nAvery,Blake\r\n"));
    }

    // Stopped half-way, or unable to write, the export leaves the file of that name as it was.
    void aStoppedExportLeavesTheFileAsItWas()
    {
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        // A recursive query adds 2,500 courses, course1.jpg to course2500.jpg, enough for the
        // export to be asked past 2,000 rows.
        QVERIFY(insert.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500) "
                                           "insert into Courses (Filename) select 'course' || i || '.jpg' from n")));
        Recordset set;
        set.open(CourseSql::defaultCourseQuery(), database.database());
        // An existing file that a failed export must leave unchanged.
        m_folder->writeFile(QStringLiteral("old.csv"), "kept\r\n");

        qint64 askedAt = 0;
        try {
            RecordsetExport::write(set, m_folder->filePath(QStringLiteral("old.csv")), [&](qint64 rows) {
                askedAt = rows;
                // Refuses when 2,000 rows are reached, so write throws WritingStopped.
                return rows < 2000;
            });
            QFAIL("the export was not stopped");
        } catch (const AppError& error) {
            QCOMPARE(error.number(), RecordsetExport::WritingStopped);
        }
        QCOMPARE(askedAt, 2000);
        QCOMPARE(m_folder->readFile(QStringLiteral("old.csv")), QByteArray("kept\r\n"));
        // No other file matching *.csv*, hidden ones included, is left in the folder after the
        // stop.
        QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("*.csv*")}, QDir::Files | QDir::Hidden),
                 QStringList{"old.csv"});

        try {
            // The folder named does not exist, so writing fails with an AppError instead of making
            // it.
            RecordsetExport::write(set, m_folder->filePath(QStringLiteral("no folder/new.csv")));
            QFAIL("a file was written into a folder that is not there");
        } catch (const AppError& error) {
            QVERIFY2(error.description().contains(QLatin1String("could not be written")), qPrintable(error.description()));
        }
    }
};

QTEST_GUILESS_MAIN(TestCsvFiles)
#include "TestCsvFiles.moc"
