/*
 * Checks how the settings file, ten values plus a reserved seventh line, is read into the shared
 * setting members and written back from them. Each test makes a temporary program folder, puts raw
 * bytes or an obstacle in it, and calls ReadSettings or WriteSettings. Members are compared
 * through settingValues and files through readFile. Before a read, the members are filled with
 * marker strings, so a value the read kept shows apart from one it read. WriteSettings sends each
 * problem to a callback that Reports collects, which lets the failure tests count reports and
 * check their numbers and wording.
 */
#include "app/Settings.h"
#include "support/FileSystemLimits.h"
#include "support/SettingValues.h"
#include "support/TempProgramFolder.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <vector>

namespace {

void setSettingValues(const QStringList& values)
{
    // Assigns the list to the ten members in settingMembers order; value(i) gives an empty string
    // past the end of a short list, so an empty list clears all ten.
    for (int i = 0; i < 10; ++i)
        shared.*settingMembers[i] = values.value(i);
}

// What the values hold before a read, so a test can tell "kept" from "read".
const QStringList before = {
    "before AppPath", "before ImagePath", "before FilePath", "before CrunPath", "before CdPath",
    "before CdExt",   "before VideoPath", "before ClipExt",  "before CourseDB", "before PerfmDB",
};

// The first values read, the rest kept from before.
QStringList readThenKept(const QStringList& read)
{
    // For five read values, before.mid(5) supplies the last five markers, from "before CdExt" to
    // "before PerfmDB".
    return read + before.mid(read.size());
}

// Byte literals that may hold NULs.
template <size_t N>
QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's terminating NUL, so N - 1 drops only that one and keeps every
    // embedded NUL; building from a plain char pointer would stop at the first NUL.
    return QByteArray(text, N - 1);
}

QString local(const QByteArray& text)
{
    // Expected values for bytes that are not UTF-8 are built through the local 8-bit decoding, the
    // form the read rows expect them in.
    return QString::fromLocal8Bit(text);
}

struct Reports
{
    std::vector<AppError> list;
    std::function<void(const AppError&)> collect()
    {
        // The lambda holds this, so the Reports object must outlive every WriteSettings call given
        // the callback; reports are copied into list in the order they arrive.
        return [this](const AppError& error) { list.push_back(error); };
    }
};

const QString cfg = QStringLiteral("Kestrova.cfg");

// A settings file with a distinct value on each of its eleven lines.
const QByteArray elevenLines = "app\r\nimages\r\nfiles\r\nruns\r\ncd\r\next\r\nres\r\nvideo\r\nclip\r\ncourse\r\nperfm\r\n";
const QStringList elevenValues = {"app", "images", "files", "runs", "cd", "ext", "video", "clip", "course", "perfm"};

QList<QByteArray> linesOf(const QByteArray& file)
{
    // A file ending in LF splits into an empty last piece, dropped here so eleven lines give
    // eleven entries; each line's CR is then chopped.
    QList<QByteArray> lines = file.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    return lines;
}

// FolderInstead puts a directory under the settings file's name, so the name exists but cannot be
// read as a file.
enum Source { FileBytes, NoFile, FolderInstead };

} // namespace

Q_DECLARE_METATYPE(Source)

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void reservedLineWrittenBackAsRead_data();
    void reservedLineWrittenBackAsRead();
    void reservedLineKeptByShortFile();
    void writesElevenCrLfLinesAndDropsTheRest();
    void roundTrip_data();
    void roundTrip();
    void refusesValueThatCannotReadBack_data();
    void refusesValueThatCannotReadBack();
    void failedOpenReportsEveryStep_data();
    void failedOpenReportsEveryStep();
    void writesInPlaceWhereTheFolderTakesNoNewFile();
    void removesWhatAnInterruptedSaveLeft();
};

void TestSettings::read_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all eleven") << FileBytes << elevenLines << elevenValues;
    QTest::newRow("empty lines keep places")
        << FileBytes << QByteArray("a\r\n\r\nc\r\n\r\n\r\nf\r\n\r\nh\r\n\r\n\r\nk\r\n")
        << QStringList{"a", "", "c", "", "", "f", "h", "", "", "k"};
    QTest::newRow("five lines") << FileBytes << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\n")
                                << readThenKept({"a", "b", "c", "d", "e"});
    QTest::newRow("no file") << NoFile << QByteArray() << before;
    QTest::newRow("folder in place of file") << FolderInstead << QByteArray() << before;
    // An empty file gives no fields and keeps all ten markers; "only blanks" below gives one empty
    // field instead.
    QTest::newRow("empty file") << FileBytes << QByteArray() << before;
    QTest::newRow("twelfth line ignored") << FileBytes << elevenLines + "twelfth\r\n" << elevenValues;
    // Fields run across commas as well as line ends: app, C:\Course maps, 2007 with its blank
    // skipped, files, runs, cd; then ext, as the seventh field, is taken as the reserved line,
    // res, video, clip and course fill the rest, and perfm, the twelfth, is ignored.
    QTest::newRow("comma splits and shifts later values")
        << FileBytes << QByteArray(elevenLines).replace("images", "C:\\Course maps, 2007")
        << QStringList{"app", "C:\\Course maps", "2007", "files", "runs", "cd", "res", "video", "clip", "course"};
    QTest::newRow("leading blanks skipped, trailing kept")
        << FileBytes << QByteArray(" \t lead\r\ntrail \t\r\n   \r\nin ner\r\n")
        << readThenKept({"lead", "trail \t", "", "in ner"});
    QTest::newRow("trailing comma gives an empty field")
        << FileBytes << QByteArray("a,\r\nb\r\n") << readThenKept({"a", "", "b"});
    // A quote opening a field runs to the closing quote or the line end, keeping blanks and
    // commas; anything after the closing quote up to a comma is dropped, so "closed"junk,after
    // gives two fields. A quote inside an unquoted field stays a character. Counted this way, res
    // is the seventh field and fills no value.
    QTest::newRow("quoted fields")
        << FileBytes
        << QByteArray("\"C:\\Course maps, 2007\"\r\n"
                      "\"  padded\"\r\n"
                      "\"\"\r\n"
                      "  \"after blanks\"  \r\n"
                      "\"closed\"junk,after\r\n"
                      "res\r\n"
                      "\"unclosed, ends with its line\r\n"
                      "mid\"quote\r\n"
                      "\"two\" \"quotes\"\r\n"
                      "last\r\n")
        << QStringList{"C:\\Course maps, 2007", "  padded", "", "after blanks", "closed", "after",
                       "unclosed, ends with its line", "mid\"quote", "two", "last"};
    QTest::newRow("LF line ends") << FileBytes << QByteArray(elevenLines).replace("\r\n", "\n") << elevenValues;
    QTest::newRow("CR line ends") << FileBytes << QByteArray(elevenLines).replace("\r\n", "\r") << elevenValues;
    // CR LF is one break while a lone CR or LF each end a line, so c then CR CR then d gives c, an
    // empty field and d; the last line needs no break.
    QTest::newRow("mixed line ends, no final one")
        << FileBytes << QByteArray("a\r\nb\nc\r\rd") << readThenKept({"a", "b", "c", "", "d"});
    // Twelve fields on one line: g is the seventh and is skipped, and l, the twelfth, is ignored.
    QTest::newRow("no line ends, commas only")
        << FileBytes << QByteArray("a,b,c,d,e,f,g,h,i,j,k,l") << QStringList{"a", "b", "c", "d", "e", "f", "h", "i", "j", "k"};
    QTest::newRow("no line ends, one value") << FileBytes << QByteArray("C:\\Kestrova") << readThenKept({"C:\\Kestrova"});
    QTest::newRow("only blanks") << FileBytes << QByteArray(" \t ") << readThenKept({""});
    QTest::newRow("non-ASCII")
        << FileBytes << QByteArray("C:\\Übungsplätze\r\n\"Parcours – été, 2007\"\r\n")
        << readThenKept({QStringLiteral("C:\\Übungsplätze"), QStringLiteral("Parcours – été, 2007")});
    // The file has no byte-order mark: U+FEFF is the value's own, on the first line as on any other.
    QTest::newRow("values beginning with U+FEFF")
        << FileBytes << QByteArray("\xef\xbb\xbf" "app\r\n\xef\xbb\xbf" "images\r\n\"\xef\xbb\xbf" "a, b\"\r\n")
        << readThenKept({QStringLiteral("\uFEFFapp"), QStringLiteral("\uFEFFimages"), QStringLiteral("\uFEFFa, b")});
    // Only commas and line ends split here; NULs, quotes inside a field and stray bytes stay in
    // the values. The CR before CR LF gives the empty third field, and after the tab a quote opens
    // a field that runs to the end.
    QTest::newRow("binary junk with NULs")
        << FileBytes << bytes("\x00\x01\xff\xfe,\x80\"\x00\x7f\r\r\n\xc3\x28\n\t\"\x1b")
        << readThenKept({local(bytes("\x00\x01\xff\xfe")), local(bytes("\x80\"\x00\x7f")), "",
                         local(bytes("\xc3\x28")), local(bytes("\x1b"))});
    // Neither a long line nor an unclosed quote running to the end of the file may be cut short.
    QTest::newRow("100,000-character line")
        << FileBytes << QByteArray(100000, 'x') + "\r\nsecond\r\n" << readThenKept({QString(100000, 'x'), "second"});
    QTest::newRow("100,000-character unclosed quote")
        << FileBytes << "\"" + QByteArray(100000, 'y') << readThenKept({QString(100000, 'y')});
}

void TestSettings::read()
{
    QFETCH(Source, source);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    // The folder whose settings file ReadSettings and WriteSettings use in these tests, fresh for
    // each row.
    TempProgramFolder folder;
    if (source == FileBytes)
        folder.writeFile(cfg, file);
    if (source == FolderInstead)
        QVERIFY(QDir(folder.path()).mkdir(cfg));
    // Markers are set after the folder is prepared, so any member a row leaves unread shows its
    // "before" string.
    setSettingValues(before);

    ReadSettings();

    QCOMPARE(settingValues(), expected);
}

void TestSettings::reservedLineWrittenBackAsRead_data()
{
    QTest::addColumn<QByteArray>("line7");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain") << QByteArray("legacy value") << QByteArray("legacy value");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("quoted with comma and blanks") << QByteArray("\"  kept, whole\"") << QByteArray("\"  kept, whole\"");
    // A quote inside an unquoted field reads back whole, so line 7 is not refused for it.
    QTest::newRow("quote inside") << QByteArray("ab\"c") << QByteArray("ab\"c");
    QTest::newRow("leading blanks dropped by the read") << QByteArray("  lead") << QByteArray("lead");
    // Bytes that are not UTF-8 go back as they came, whatever encoding wrote them.
    QTest::newRow("Windows-1252") << QByteArray("Caf\xe9") << QByteArray("Caf\xe9");
    QTest::newRow("stray bytes") << QByteArray("\x80\xff\xfe x \xc3") << QByteArray("\x80\xff\xfe x \xc3");
    QTest::newRow("quoted Windows-1252") << QByteArray("\"Caf\xe9, Bar\"") << QByteArray("\"Caf\xe9, Bar\"");
    QTest::newRow("U+FEFF first") << QByteArray("\xef\xbb\xbfres") << QByteArray("\xef\xbb\xbfres");
}

void TestSettings::reservedLineWrittenBackAsRead()
{
    QFETCH(QByteArray, line7);
    QFETCH(QByteArray, written);

    TempProgramFolder folder;
    folder.writeFile(cfg, QByteArray(elevenLines).replace("res", line7));
    ReadSettings();
    Reports reports;
    WriteSettings(reports.collect());

    QCOMPARE(reports.list.size(), size_t(0));
    const QByteArray saved = folder.readFile(cfg);
    QCOMPARE(saved, QByteArray(elevenLines).replace("res", written));
}

void TestSettings::reservedLineKeptByShortFile()
{
    TempProgramFolder folder;
    folder.writeFile(cfg, QByteArray(elevenLines).replace("res", "from the first read"));
    ReadSettings();
    folder.writeFile(cfg, "a\r\nb\r\nc\r\n");
    ReadSettings();
    Reports reports;
    WriteSettings(reports.collect());

    QCOMPARE(reports.list.size(), size_t(0));
    QCOMPARE(linesOf(folder.readFile(cfg)).value(6), QByteArray("from the first read"));
}

void TestSettings::writesElevenCrLfLinesAndDropsTheRest()
{
    TempProgramFolder folder;
    folder.writeFile(cfg, elevenLines + "twelfth\r\n");
    ReadSettings();
    // Each change meets one quoting rule: a comma, a leading blank, a leading tab, and a null
    // string that must still give an empty line.
    shared.ImagePath = "C:\\Course maps, 2007";
    shared.CdPath = " D:\\";
    shared.ClipExt = "\t.avi";
    shared.CourseDB = QString();

    Reports reports;
    WriteSettings(reports.collect());

    // The twelfth line read from the file is not written back; only eleven lines come out.
    QCOMPARE(reports.list.size(), size_t(0));
    // Quotes only where the reader would otherwise split or trim; no header, no BOM.
    QCOMPARE(folder.readFile(cfg), QByteArray("app\r\n"
                                              "\"C:\\Course maps, 2007\"\r\n"
                                              "files\r\n"
                                              "runs\r\n"
                                              "\" D:\\\"\r\n"
                                              "ext\r\n"
                                              "res\r\n"
                                              "video\r\n"
                                              "\"\t.avi\"\r\n"
                                              "\r\n"
                                              "perfm\r\n"));
}

void TestSettings::roundTrip_data()
{
    QTest::addColumn<QStringList>("values");

    QTest::newRow("plain") << elevenValues;
    QTest::newRow("all empty") << QStringList{"", "", "", "", "", "", "", "", "", ""};
    QTest::newRow("commas") << QStringList{"C:\\Course maps, 2007", ",", "a,b,c", ",lead", "trail,",
                                           "", "x", "", "y", "1,2"};
    QTest::newRow("blanks") << QStringList{"  C:\\Maps", "\tTabbed", "   ", "trailing  ", " , ",
                                           "in side", "\t", " ", "", "end\t"};
    QTest::newRow("non-ASCII") << QStringList{QStringLiteral("C:\\Übungsplätze"), QStringLiteral("Parcours – été"),
                                              QStringLiteral("障害物コース"), QStringLiteral(" Ørsted, Åse"),
                                              QStringLiteral("Hürden"), ".jpg", QStringLiteral("Видео"),
                                              ".avi", QStringLiteral("Kurse€.mdb"), QStringLiteral("Läufe.mdb")};
    // None of these starts with a quote or needs quoting for a comma or a leading blank, so their
    // quotes read back as plain characters.
    QTest::newRow("quotes that need no quoting") << QStringList{"C:\\\"Maps\"", "a\"b", "say \"hi\"", "x\"", "\\\"",
                                                                 "", "", "", "", ""};
    // No byte-order mark is written for the file, so a leading U+FEFF stays part of its value both
    // ways.
    QTest::newRow("U+FEFF first") << QStringList{QStringLiteral("\uFEFFC:\\Kestrova"), QStringLiteral("\uFEFF"),
                                                 QStringLiteral("\uFEFF, 2007"), QStringLiteral(" \uFEFF"), "", "", "",
                                                 "", "", QStringLiteral("\uFEFF\uFEFF")};
    QTest::newRow("beyond the 16-bit plane") << QStringList{QStringLiteral("C:\\\U0001F415 maps"), QStringLiteral("\U0001F3C6, 2007"),
                                                            "", "", "", "", "", "", "", QStringLiteral("\U00020000")};
    QTest::newRow("UNC and odd characters") << QStringList{"\\\\server\\share", "C:\\", "a'b", "semi;colon",
                                                           "#hash", "=eq", "%PATH%", "*.bmp", "x|y", "\\"};
}

void TestSettings::roundTrip()
{
    QFETCH(QStringList, values);

    TempProgramFolder folder;
    setSettingValues(values);
    Reports reports;
    WriteSettings(reports.collect());
    QCOMPARE(reports.list.size(), size_t(0));

    const QByteArray saved = folder.readFile(cfg);
    // Eleven CR LF pairs, eleven CRs and eleven LFs together mean every line ends in CR LF and no
    // value holds a bare CR or LF.
    QCOMPARE(saved.count("\r\n"), 11);
    QCOMPARE(saved.count('\r'), 11);
    QCOMPARE(saved.count('\n'), 11);
    QVERIFY(saved.endsWith("\r\n"));

    // Markers first, so a member the read failed to reach would show its marker rather than keep
    // the written value.
    setSettingValues(before);
    ReadSettings();
    QCOMPARE(settingValues(), values);
}

void TestSettings::refusesValueThatCannotReadBack_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("existing"); // empty: no settings file yet
    QTest::addColumn<QString>("problem");

    // A value quoted for its comma or leading blank cannot hold a quote, since the reader ends a
    // quoted field at the next one; a leading quote would open a quoted field by itself.
    QTest::newRow("quote and comma") << 1 << "C:\\\"Maps\", 2007" << "image folder" << elevenLines << "double quote";
    QTest::newRow("quote first") << 8 << "\"Courses1.mdb" << "course database" << elevenLines << "double quote";
    QTest::newRow("leading blank and a quote, no file yet") << 9 << " a\"b" << "performance database" << QByteArray()
                                                            << "double quote";
    // A line break would split the value over two lines and shift every value after it.
    QTest::newRow("LF") << 6 << "C:\\Video\nD:" << "video folder" << elevenLines << "line break";
    QTest::newRow("CR") << 0 << "C:\\Kestrova\r" << "program folder" << elevenLines << "line break";
    // Half of a UTF-16 pair has no UTF-8 form: it would come back as U+FFFD.
    QTest::newRow("lone high half") << 1 << QStringLiteral("C:\\maps") + QChar(0xD83D) << "image folder" << elevenLines
                                    << "U+D83D";
    QTest::newRow("lone low half, no file yet") << 5 << QString(QChar(0xDC15)) + QStringLiteral(".cr3")
                                                << "course design file extension" << QByteArray() << "U+DC15";
    // The problem names each half in the order found: U+DC15, then U+D83D.
    QTest::newRow("halves the wrong way round")
        << 6 << QStringLiteral("dvd") + QChar(0xDC15) + QChar(0xD83D) << "video folder" << elevenLines << "U+DC15, U+D83D";
    // The leading pair is whole and passes; only the trailing half is refused, and the expected
    // text shows it as (U+D83D).
    QTest::newRow("a whole pair, then a half") << 3 << QStringLiteral("\U0001F415") + QChar(0xD83D) + QStringLiteral(", x")
                                               << "course design program" << elevenLines << "(U+D83D)";
}

void TestSettings::refusesValueThatCannotReadBack()
{
    QFETCH(int, index);
    QFETCH(QString, value);
    QFETCH(QString, name);
    QFETCH(QByteArray, existing);
    QFETCH(QString, problem);

    TempProgramFolder folder;
    // An empty existing means there is no settings file at all, and the checks below then expect
    // none to appear.
    if (!existing.isEmpty())
        folder.writeFile(cfg, existing);
    QStringList values = elevenValues;
    values[index] = value;
    setSettingValues(values);

    Reports reports;
    WriteSettings(reports.collect());

    // One report for the whole refusal, naming the setting, the problem and that nothing was
    // saved.
    QCOMPARE(reports.list.size(), size_t(1));
    const QString description = reports.list.front().description();
    QVERIFY2(description.contains(name), qPrintable(description));
    QVERIFY2(description.contains(problem), qPrintable(description));
    QVERIFY2(description.contains("Nothing was saved"), qPrintable(description));
    // The refusal comes before any file is touched: no file appears where there was none, the old
    // one keeps its bytes and nothing else is left in the folder.
    QCOMPARE(QFileInfo::exists(folder.filePath(cfg)), !existing.isEmpty());
    QCOMPARE(folder.readFile(cfg), existing);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             existing.isEmpty() ? QStringList() : QStringList{cfg});
}

// Each value blocks the open of the settings file in a different way.
enum OpenFailure { ParentIsFile, FolderInPlace, FolderTakingNoNewFile };
Q_DECLARE_METATYPE(OpenFailure)

void TestSettings::failedOpenReportsEveryStep_data()
{
    QTest::addColumn<OpenFailure>("failure");
    QTest::addColumn<QByteArray>("existing"); // the old settings file, if any
    QTest::addColumn<int>("number");

    // The first report's expected number differs with how the open fails.
    QTest::newRow("program folder is a file") << ParentIsFile << QByteArray() << 76;
    QTest::newRow("folder in place of the file") << FolderInPlace << QByteArray() << 75;
    QTest::newRow("read-only folder, no file") << FolderTakingNoNewFile << QByteArray() << 70;
}

void TestSettings::failedOpenReportsEveryStep()
{
    QFETCH(OpenFailure, failure);
    QFETCH(QByteArray, existing);
    QFETCH(int, number);

    TempProgramFolder folder;
    if (!existing.isEmpty())
        folder.writeFile(cfg, existing);
    const QString notAFolder = folder.filePath("not a folder");
    if (failure == ParentIsFile) {
        folder.writeFile("not a folder", "plain file");
        // The program folder becomes a plain file, so the settings path lies under something that
        // is not a folder.
        setProgramFolderForTesting(notAFolder);
    }
    if (failure == FolderInPlace)
        QVERIFY(QDir(folder.path()).mkdir(cfg));
    setSettingValues(elevenValues);

    Reports reports;
    {
        // The optional limits the read-only state to the save, so the folder takes writes again
        // before the checks and the cleanup.
        std::optional<ReadOnlyFolder> locked;
        if (failure == FolderTakingNoNewFile) {
            locked.emplace(folder.path());
            // isSet confirms the folder really refuses new entries; without that the row would not
            // meet this failure.
            QVERIFY(locked->isSet());
        }
        WriteSettings(reports.collect());
    }

    // One report for the open, then one for each of the eleven lines that could not be written.
    QCOMPARE(reports.list.size(), size_t(12));
    QCOMPARE(reports.list[0].number(), long(number));
    QVERIFY2(reports.list[0].description().contains(QDir::toNativeSeparators(settingsFilePath())),
             qPrintable(reports.list[0].description()));
    // Reports 1 to 11 follow the open report, one per line in file order.
    for (int line = 1; line <= 11; ++line) {
        const AppError& error = reports.list[line];
        QCOMPARE(error.number(), 52L);
        QVERIFY2(error.description().contains(QStringLiteral("line %1 ").arg(line)), qPrintable(error.description()));
    }

    // Nothing written anywhere: no new or temporary file, the old file and the obstacles intact.
    QStringList expectedEntries;
    if (failure == ParentIsFile)
        expectedEntries << "not a folder";
    // The settings name stays only where a folder blocked it or an old file was there before.
    if (failure == FolderInPlace || !existing.isEmpty())
        expectedEntries << cfg;
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), expectedEntries);
    QCOMPARE(folder.readFile(cfg), existing);
    if (failure == ParentIsFile)
        QCOMPARE(folder.readFile("not a folder"), QByteArray("plain file"));
    if (failure == FolderInPlace)
        QVERIFY(QDir(folder.filePath(cfg)).isEmpty());
}

// A program folder open for the settings file only: the file is written where it is.
void TestSettings::writesInPlaceWhereTheFolderTakesNoNewFile()
{
    TempProgramFolder folder;
    folder.writeFile(cfg, elevenLines);
    // Recorded before the save so the inode can be compared afterwards.
    struct stat original {};
    QCOMPARE(::stat(QFile::encodeName(folder.filePath(cfg)).constData(), &original), 0);
    QStringList values = elevenValues;
    values[1] = QStringLiteral("C:\\Course maps, 2007");
    setSettingValues(values);

    Reports reports;
    {
        // The folder takes no new entry, but the existing file stays writable, so a successful
        // save here has to write into the file where it is.
        ReadOnlyFolder locked(folder.path());
        QVERIFY(locked.isSet());
        WriteSettings(reports.collect());
    }

    QCOMPARE(reports.list.size(), size_t(0));
    QCOMPARE(folder.readFile(cfg), QByteArray(elevenLines).replace("images", "\"C:\\Course maps, 2007\""));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{cfg});
    struct stat written {};
    QCOMPARE(::stat(QFile::encodeName(folder.filePath(cfg)).constData(), &written), 0);
    QCOMPARE(written.st_ino, original.st_ino); // the same file, written in place
    // Reading back proves the in-place write left a whole, readable file.
    setSettingValues(before);
    ReadSettings();
    QCOMPARE(settingValues(), values);
}

// A save cut short at the wrong moment may leave its temporary file beside the settings file;
// the next save removes it, and only what a save makes.
void TestSettings::removesWhatAnInterruptedSaveLeft()
{
    TempProgramFolder folder;
    folder.writeFile(cfg, elevenLines);
    // Shaped like a save's leftover temporary file; the two kept names only resemble that shape,
    // and the save must remove the first and neither of the others.
    const QString leftover = QStringLiteral(".Kestrova.cfg.kestrova-Qw3rTy");
    const QStringList kept{QStringLiteral("Kestrova.cfg.backup"), QStringLiteral(".Kestrova.cfg.kestrova-old.txt")};
    for (const QString& name : kept + QStringList{leftover})
        folder.writeFile(name, "app\r\n");
    setSettingValues(elevenValues);

    Reports reports;
    WriteSettings(reports.collect());

    QCOMPARE(reports.list.size(), size_t(0));
    QStringList left = kept + QStringList{cfg};
    // entryList is asked for name order, so the expected list is sorted the same way.
    left.sort();
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name), left);
}

QTEST_MAIN(TestSettings)
#include "TestSettings.moc"
