/*
 * Checks how printed course maps become proposed particulars. Pictures drawn by CourseMapPictures
 * (sometimes turned or given a scan's grain) go through TextReader::read into words, and
 * ParticularsFinder::propose matches those words against a LibraryVocabulary to give column and
 * value proposals, which are compared with what was drawn. Other tests skip the reader and lay out
 * words by hand for propose, or check the parsing of the languages setting, guessing a date
 * spelling, building the vocabulary from the course database, and the threaded ParticularsReading
 * with its tags and stopping. initTestCase skips every test when no Tesseract language data is
 * installed.
 */
#include "courses/CourseDatabase.h"
#include "particulars/DateSpelling.h"
#include "particulars/ParticularsFinder.h"
#include "particulars/ParticularsReading.h"
#include "particulars/ReadingLanguages.h"
#include "particulars/TextReader.h"
#include "support/CourseMapPictures.h"
#include "support/TempProgramFolder.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace CourseMapPictures;

// Registers Layout with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(CourseMapPictures::Layout)

namespace {

// The library of a handler who has stored courses before: its judges, levels, events and clubs,
// and dates written month first.
LibraryVocabulary knownLibrary(const QString& dateFormat = QStringLiteral("M/d/yyyy"))
{
    // Values are keyed by the same column names that proposals use, such as "Judge" or "Lvl".
    LibraryVocabulary library;
    library.values["Judge"] = judges();
    library.values["Club"] = clubs();
    library.values["Event"] = events();
    library.values["Lvl"] = levels();
    library.values["Sanction"] = sanctions();
    library.values["Facility"] = facilities();
    library.values["Surface"] = surfaces();
    // Five dates, 11 to 15 May 2024, written in the C locale so month names come out in English
    // whatever the system locale; with the default format, day 1 gives QDate(2024, 5, 11) and the
    // text "5/11/2024".
    for (int day = 1; day <= 5; ++day)
        library.dates << QLocale::c().toString(QDate(2024, 5, day + 10), dateFormat);
    return library;
}

// Keyed by column; QMap::insert overwrites, so if two proposals share a column only the later one
// is kept.
QMap<QString, QString> asMap(const ParticularProposals& proposals)
{
    QMap<QString, QString> map;
    for (const ParticularProposal& proposal : proposals)
        map.insert(proposal.column, proposal.value);
    return map;
}

// Failure text for QVERIFY2: one line per proposal, with its confidence to two decimals.
QString described(const ParticularProposals& proposals)
{
    QStringList lines;
    for (const ParticularProposal& p : proposals)
        lines << QStringLiteral("%1 = '%2' (read '%3', %4)").arg(p.column, p.value, p.read).arg(p.confidence, 0, 'f', 2);
    return lines.join(QLatin1Char('\n'));
}

// Failure text for the words read. Non-ASCII characters are shown as four hex digits so that
// look-alike quotes and marks can be told apart; for example U+201D is shown as "<U+201d>". A word
// under 0.6 confidence gets its confidence added, as "SCT(0.42)".
QString described(const QList<MapWord>& words)
{
    QStringList texts;
    for (const MapWord& word : words) {
        QString shown;
        for (const QChar c : word.text)
            shown += c.unicode() < 128 ? QString(c) : QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        texts << (word.confidence < 0.6 ? shown + QStringLiteral("(%1)").arg(word.confidence, 0, 'f', 2) : shown);
    }
    return texts.join(QLatin1Char(' '));
}

ParticularProposals readMap(const QImage& map, const LibraryVocabulary& library, int* turnedBy = nullptr,
                            QList<MapWord>* words = nullptr)
{
    // The stop flag is never set, so the read always runs to its end.
    const std::atomic_bool stop{false};
    const MapText text = TextReader::read(map, TextReader::Options(), stop);
    // The optional outputs are filled only when the caller passes a pointer; readsTurnedMaps uses
    // turnedBy, and most tests keep the words to show them when a check fails.
    if (turnedBy)
        *turnedBy = text.turnedBy;
    if (words)
        *words = text.words;
    return ParticularsFinder::propose(text.words, library);
}

MapWord word(const QString& text, int x, int y, double confidence = 0.95)
{
    // Each character counts for 25 pixels of width and every word is 40 tall, so "Yards" at (100,
    // 100) gets QRect(100, 100, 125, 40).
    return MapWord{text, QRect(x, y, 25 * int(text.size()), 40), confidence};
}

// Words laid out as a line of a map, left to right from x, with a space's gap between them; a
// line in cells ("|24\"|20\"|16\"") has them in columns, as a table.
QList<MapWord> line(const QString& text, int y, int x = 100, double confidence = 0.95)
{
    QList<MapWord> words;
    const QStringList cells = text.split(QLatin1Char('|'));
    for (int c = 0; c < cells.size(); ++c) {
        // With more than one cell, each cell starts 200 pixels after the one before, whatever its
        // length. A leading bar gives an empty first cell, so "|24\"|20\"|16\"" puts the heights
        // over the second to fourth columns of "Yards|126|126|118".
        int at = cells.size() > 1 ? x + 200 * c : x;
        for (const QString& part : cells[c].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            words << word(part, at, y, confidence);
            // The next word starts 15 pixels past this one's width: for "SCT: 52" at x = 100,
            // "SCT:" spans 100 to 200 and "52" starts at 215.
            at += 25 * int(part.size()) + 15;
        }
    }
    return words;
}

}

// Qt Test cases. A slot ending in _data supplies the rows for the slot of the same name without
// that ending.
class TestParticulars : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Asks about the default data folder; with no language installed, every reading test would
        // fail, so the whole case is skipped.
        if (TextReader::installedLanguages().isEmpty())
            QSKIP("Tesseract's English data (tesseract-ocr-eng) is not installed");
    }

    // Maps as design programs print them and as scanners give them back. Nothing is ever proposed
    // wrong; every particular is proposed, except course times printed beside inch marks on a
    // grainy scan, which reading leaves too doubtful to propose.
    void proposesThePrintedParticulars_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<quint32>("seed");
        // When false, the SCT columns need not be proposed, but any that are proposed must still
        // be right.
        QTest::addColumn<bool>("everyCourseTime");
        QTest::newRow("lines, sans") << Layout::Lines << "DejaVu Sans" << 12 << false << 1u << false;
        QTest::newRow("lines, serif, scanned") << Layout::Lines << "DejaVu Serif" << 11 << true << 2u << false;
        QTest::newRow("lines, mono") << Layout::Lines << "DejaVu Sans Mono" << 14 << false << 9u << false;
        QTest::newRow("table, sans") << Layout::Table << "DejaVu Sans" << 14 << false << 3u << true;
        QTest::newRow("table, mono, scanned") << Layout::Table << "DejaVu Sans Mono" << 12 << true << 4u << true;
        QTest::newRow("classes, serif") << Layout::Classes << "DejaVu Serif" << 13 << false << 5u << true;
        QTest::newRow("classes, sans, scanned") << Layout::Classes << "DejaVu Sans" << 11 << true << 6u << true;
        QTest::newRow("single, mono") << Layout::Single << "DejaVu Sans Mono" << 14 << false << 7u << true;
        QTest::newRow("single, serif, scanned") << Layout::Single << "DejaVu Serif" << 12 << true << 10u << true;
        QTest::newRow("transposed, serif, scanned") << Layout::Transposed << "DejaVu Serif" << 12 << true << 8u << true;
        QTest::newRow("transposed, sans") << Layout::Transposed << "DejaVu Sans" << 16 << false << 11u << true;
    }

    void proposesThePrintedParticulars()
    {
        QFETCH(Layout, layout);
        QFETCH(QString, font);
        QFETCH(int, pointSize);
        QFETCH(bool, scanned);
        QFETCH(quint32, seed);
        QFETCH(bool, everyCourseTime);
        const Particulars particulars = randomParticulars(seed);
        Style style;
        style.layout = layout;
        style.font = font;
        style.pointSize = pointSize;
        // Even seeds put the particulars at the bottom of the map and odd seeds at the top, so the
        // rows cover both places.
        style.particularsAtBottom = seed % 2 == 0;
        QImage map = draw(particulars, style, seed);
        if (scanned)
            map = CourseMapPictures::scanned(map, seed);
        QList<MapWord> words;
        const ParticularProposals proposals = readMap(map, knownLibrary(), nullptr, &words);
        // The date format matches the one knownLibrary is called with, so expected dates are
        // spelled as the library writes them.
        QMap<QString, QString> want = expected(particulars, layout, QStringLiteral("M/d/yyyy"), true);
        const QString shown = QStringLiteral("Read: %1\nProposed:\n%2").arg(described(words), described(proposals));
        // Every proposal is checked against the wanted value. A column that is not wanted gives an
        // empty value, so a proposal for it fails this check.
        for (const ParticularProposal& proposal : proposals) {
            QVERIFY2(want.value(proposal.column) == proposal.value, qPrintable(shown));
            QVERIFY2(proposal.confidence > 0 && proposal.confidence <= 1, qPrintable(shown));
            QVERIFY2(!proposal.read.isEmpty(), qPrintable(shown));
        }
        // Course times are removed only after the check above, so a wrong course time still fails
        // even in rows where a missing one is allowed.
        if (!everyCourseTime) {
            for (const char* column : {"SCT_large", "SCT_midi", "SCT_mini"})
                want.remove(column);
        }
        const QMap<QString, QString> got = asMap(proposals);
        // Every particular still wanted must appear among the proposals.
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            QVERIFY2(got.contains(it.key()), qPrintable(it.key() + QStringLiteral(" not proposed. ") + shown));
    }

    // A map lying on its side or upside down is turned the right way up and read.
    void readsTurnedMaps_data()
    {
        QTest::addColumn<int>("turnedBy");
        QTest::addColumn<bool>("scanned");
        QTest::newRow("90 degrees") << 90 << false;
        QTest::newRow("180 degrees, scanned") << 180 << true;
        QTest::newRow("270 degrees") << 270 << false;
    }

    void readsTurnedMaps()
    {
        QFETCH(int, turnedBy);
        QFETCH(bool, scanned);
        const Particulars particulars = randomParticulars(21);
        Style style;
        style.layout = Layout::Classes;
        // The map is turned before any grain is added, so the 180 degree row is scanned upside
        // down.
        QImage map = turned(draw(particulars, style, 21), turnedBy);
        if (scanned)
            map = CourseMapPictures::scanned(map, 21);
        // Starts at -1, which is no valid turn, so the comparison fails if the reader never sets
        // it.
        int turnedBack = -1;
        QList<MapWord> words;
        const ParticularProposals proposals = readMap(map, knownLibrary(), &turnedBack, &words);
        // The reader reports the turn that undoes the picture's: 90 gives 270, 180 gives 180 and
        // 270 gives 90.
        QCOMPARE(turnedBack, (360 - turnedBy) % 360);
        const QMap<QString, QString> got = asMap(proposals);
        QCOMPARE(got.value("Judge"), particulars.judge);
        QCOMPARE(got.value("Club"), particulars.club);
        // This comparison treats particulars.sct[2] as the mini class's time.
        QCOMPARE(got.value("SCT_mini"), QString::number(particulars.sct[2]));
    }

    // A table's heights whose inch marks the grain of a scan hides ("2)!" for 24") are read
    // again alone, and their classes' figures proposed.
    void readsHeightsThroughGrain()
    {
        const quint32 seed = 1009;
        const Particulars particulars = randomParticulars(seed);
        const Style style = randomStyle(seed);
        // Checks that this seed still gives a table layout; if randomStyle changes, the test fails
        // here rather than as a reading fault.
        QCOMPARE(style.layout, Layout::Table);
        const QImage map = CourseMapPictures::scanned(draw(particulars, style, seed), seed);
        QList<MapWord> words;
        const ParticularProposals proposals = readMap(map, knownLibrary(), nullptr, &words);
        const QMap<QString, QString> got = asMap(proposals);
        const QString shown = described(words) + QLatin1Char('\n') + described(proposals);
        // Yards_mini is not among the columns that must be proposed.
        for (const char* column : {"SCT_large", "SCT_midi", "SCT_mini", "Yards_large", "Yards_midi"})
            QVERIFY2(got.contains(QLatin1String(column)), qPrintable(QLatin1String(column) + QLatin1Char(' ') + shown));
        const QMap<QString, QString> want = expected(particulars, style.layout, QStringLiteral("M/d/yyyy"), true);
        // Unlike the first test, this walks what was proposed, so every proposal, required or not,
        // must hold the drawn value.
        for (auto it = got.cbegin(); it != got.cend(); ++it)
            QVERIFY2(want.value(it.key()) == it.value(), qPrintable(it.key() + QLatin1Char(' ') + shown));
    }

    // A full-resolution copy at 600 dpi is read at half its size, as quickly and as well.
    void readsLargePicturesSmaller()
    {
        const Particulars particulars = randomParticulars(41);
        Style style;
        style.layout = Layout::Single;
        const QImage page = draw(particulars, style, 41);
        // Twice the width and height of the drawn page.
        const QImage large = page.scaled(page.size() * 2);
        const std::atomic_bool stop{false};
        const MapText text = TextReader::read(large, TextReader::Options(), stop);
        // scaledBy is the factor the reader shrank the picture by before reading; doubling and
        // then reading at about half gives roughly 0.5.
        QVERIFY(text.scaledBy < 0.6);
        for (const MapWord& word : text.words)
            QVERIFY(QRect(QPoint(0, 0), large.size() * text.scaledBy + QSize(2, 2)).contains(word.box));
        const QMap<QString, QString> got = asMap(ParticularsFinder::propose(text.words, knownLibrary()));
        QCOMPARE(got.value("Judge"), particulars.judge);
        // This comparison treats particulars.yards[0] as the midi class's length.
        QCOMPARE(got.value("Yards_midi"), QString::number(particulars.yards[0]));
    }

    // Pictures with nothing to read propose nothing, quietly.
    void proposesNothingWithoutText_data()
    {
        QTest::addColumn<QImage>("picture");
        QImage blank(2550, 3300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QTest::newRow("blank page") << blank;
        QTest::newRow("blank page, scanned") << CourseMapPictures::scanned(blank, 3);
        QImage course = blank;
        {
            QPainter painter(&course);
            drawObstacles(painter, QRect(150, 150, 2250, 3000), 5);
        }
        QTest::newRow("obstacles and their numbers only") << course;
        QImage photo(1200, 900, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient grass(0, 0, 1200, 900);
        grass.setColorAt(0, QColor(40, 120, 40));
        grass.setColorAt(1, QColor(90, 160, 60));
        painter.fillRect(photo.rect(), grass);
        // The painter is ended by hand because it stays in scope while photo is added to the rows
        // below.
        painter.end();
        QTest::newRow("a photo of grass") << photo;
    }

    void proposesNothingWithoutText()
    {
        QFETCH(QImage, picture);
        QList<MapWord> words;
        const ParticularProposals proposals = readMap(picture, knownLibrary(), nullptr, &words);
        // Nothing may be proposed; the words read are shown only to explain a failure.
        QVERIFY2(proposals.isEmpty(), qPrintable(described(words) + QLatin1Char('\n') + described(proposals)));
    }

    // Each way of having nothing to read gives a distinct outcome rather than an error: an unknown
    // language, a data folder with no data, a null picture, and a stop flag already set before
    // reading starts.
    void missingDataIsQuiet()
    {
        const std::atomic_bool stop{false};
        TextReader::Options options;
        options.languages = {QStringLiteral("xyz")};
        QImage page = draw(randomParticulars(1), Style(), 1);
        QCOMPARE(TextReader::read(page, options, stop).outcome, MapText::Outcome::NoLanguageData);
        QTemporaryDir empty;
        options.languages = {QStringLiteral("eng")};
        options.dataFolder = empty.path();
        QCOMPARE(TextReader::read(page, options, stop).outcome, MapText::Outcome::NoLanguageData);
        // installedLanguages takes the data folder to look in; an empty folder has no languages.
        QVERIFY(TextReader::installedLanguages(empty.path()).isEmpty());
        QCOMPARE(TextReader::read(QImage(), TextReader::Options(), stop).outcome, MapText::Outcome::NoPicture);
        const std::atomic_bool stopped{true};
        QCOMPARE(TextReader::read(page, TextReader::Options(), stopped).outcome, MapText::Outcome::Stopped);
    }

    // The languages setting names Tesseract's languages as it writes them, and nothing that
    // could lead out of its data folder.
    void readsTheLanguagesNamed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("as Tesseract writes them") << "eng+deu" << QStringList{"eng", "deu"};
        QTest::newRow("commas, blanks, a line end") << " fra, deu  eng\n" << QStringList{"fra", "deu", "eng"};
        // A name with a slash is dropped, so a script's model is not accepted.
        QTest::newRow("a script's model") << "script/Latin" << QStringList{};
        // The part with a path is dropped and the plain name after it is kept.
        QTest::newRow("out of the folder") << "../../tmp/evil+eng" << QStringList{"eng"};
        // Duplicates are kept once, and names stay in the order written.
        QTest::newRow("named twice") << "eng+eng" << QStringList{"eng"};
        QTest::newRow("none") << "  " << QStringList{};
    }

    void readsTheLanguagesNamed()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, names);
        QCOMPARE(ReadingLanguages::parse(line), names);
    }

    // Words as reading gives them, line by line, to the proposals.
    void proposesFromWords_data()
    {
        QTest::addColumn<QStringList>("lines");
        // One confidence is given to every word of every line in the row.
        QTest::addColumn<double>("confidence");
        QTest::addColumn<QString>("libraryDates");
        QTest::addColumn<QStringList>("wanted");
        QTest::newRow("a club's name ending in Club")
            << QStringList{"Club: Cascade Agility Club"} << 0.95 << "M/d/yyyy" << QStringList{"Club=Cascade Agility Club"};
        QTest::newRow("a name misread is the library's")
            << QStringList{"Judge: Mary Elen Porter"} << 0.95 << "M/d/yyyy" << QStringList{"Judge=Mary Ellen Porter"};
        QTest::newRow("a new name read surely")
            << QStringList{"Judge: Anna Kowalczyk"} << 0.95 << "M/d/yyyy" << QStringList{"Judge=Anna Kowalczyk"};
        // The same name as in the row above, but at 0.5 confidence a name the library does not
        // know is not proposed.
        QTest::newRow("a new name read doubtfully")
            << QStringList{"Judge: Anna Kowalczyk"} << 0.5 << "M/d/yyyy" << QStringList{};
        QTest::newRow("a library value without label")
            << QStringList{"Blue Ridge Canine Club", "Masters Gamblers"} << 0.95 << "M/d/yyyy"
            << QStringList{"Club=Blue Ridge Canine Club", "Lvl=Masters", "Event=Gamblers"};
        QTest::newRow("two dates without label")
            << QStringList{"3/14/2026", "Entries close 2/28/2026"} << 0.95 << "M/d/yyyy" << QStringList{};
        QTest::newRow("one date without label, the library's spelling")
            << QStringList{"Saturday, March 14, 2026"} << 0.95 << "yyyy-MM-dd" << QStringList{"Date=2026-03-14"};
        // 4/3/2026 can be read either way; it is read as the library's own format suggests. Day
        // first ("d.M.yyyy") gives 4 March, and month first gives April 3.
        QTest::newRow("a date either way, read as the library writes")
            << QStringList{"Date: 4/3/2026"} << 0.95 << "d.M.yyyy" << QStringList{"Date=4.3.2026"};
        QTest::newRow("a date either way, month first")
            << QStringList{"Date: 4/3/2026"} << 0.95 << "MMMM d, yyyy" << QStringList{"Date=April 3, 2026"};
        QTest::newRow("a misread label before course times")
            << QStringList{"Yards; 191 SCi 22\" 41 16\" 45 12\" 48"} << 0.95 << "M/d/yyyy"
            << QStringList{"SCT_large=41", "SCT_midi=45", "SCT_mini=48"};
        QTest::newRow("heights glued to their times")
            << QStringList{"Yards: 154 SCT: 24\"52 20\"55 16\"59"} << 0.95 << "M/d/yyyy"
            << QStringList{"Yards_large=154", "Yards_midi=154", "Yards_mini=154", "SCT_large=52", "SCT_midi=55",
                           "SCT_mini=59"};
        QTest::newRow("four heights, four times: which is midi?")
            << QStringList{"SCT: 26\" 40 22\" 42 16\" 45 12\" 48"} << 0.95 << "M/d/yyyy" << QStringList{};
        QTest::newRow("five heights, one length")
            << QStringList{"Height Yards", "24\" 160", "20\" 160", "16\" 160", "12\" 160", "8\" 160"} << 0.95
            << "M/d/yyyy" << QStringList{"Yards_large=160", "Yards_midi=160", "Yards_mini=160"};
        QTest::newRow("a course time read doubtfully")
            << QStringList{"SCT: 52"} << 0.4 << "M/d/yyyy" << QStringList{};
        QTest::newRow("classes and times in slashes")
            << QStringList{"SCT L/M/S: 35/38/41 Yds: 172"} << 0.95 << "M/d/yyyy"
            << QStringList{"SCT_large=35", "SCT_midi=38", "SCT_mini=41", "Yards_large=172", "Yards_midi=172",
                           "Yards_mini=172"};
        QTest::newRow("units after the figures")
            << QStringList{"Std. Course Time: 48 sec 165 yds"} << 0.95 << "M/d/yyyy"
            << QStringList{"SCT_large=48", "SCT_midi=48", "SCT_mini=48", "Yards_large=165", "Yards_midi=165",
                           "Yards_mini=165"};
        // The same date appears twice, labelled and not, and is proposed once, in the library's
        // spelling.
        QTest::newRow("a month like SCT before a day")
            << QStringList{"Date: Oct 10, 2025", "Oct 10, 2025"} << 0.95 << "M/d/yyyy" << QStringList{"Date=10/10/2025"};
        QTest::newRow("one course time left of three")
            << QStringList{"Yards: 160 SCL 48 2O\" S1 l6\"", "Height 22\""} << 0.95 << "M/d/yyyy"
            << QStringList{"Yards_large=160", "Yards_midi=160", "Yards_mini=160"};
        QTest::newRow("a time misread under its height")
            << QStringList{"|24\"|20\"|16\"", "Yards|126|126|118", "Scr|50|54|Do"} << 0.95 << "M/d/yyyy"
            << QStringList{"Yards_large=126", "Yards_midi=126", "Yards_mini=118", "SCT_large=50", "SCT_midi=54"};
        QTest::newRow("a height's inch mark misread as a stop")
            << QStringList{"|24\"|20.|16\"", "Yards|167|167|160", "SCT|37|41|44"} << 0.95 << "M/d/yyyy"
            << QStringList{"Yards_large=167", "Yards_midi=167", "Yards_mini=160", "SCT_large=37", "SCT_midi=41",
                           "SCT_mini=44"};
        QTest::newRow("a figure misread as a height among heights")
            << QStringList{"|24\"|20\"|16\"|15.", "Yards|167|167|160|150"} << 0.95 << "M/d/yyyy" << QStringList{};
        QTest::newRow("a heading misread past knowing")
            << QStringList{"Height|Yards|acl", "24\"|141|51", "20\"|141|54", "16\"|141|57"} << 0.95 << "M/d/yyyy"
            << QStringList{"Yards_large=141", "Yards_midi=141", "Yards_mini=141"};
        QTest::newRow("one time of three read")
            << QStringList{"SCT: 24\" 48 20\" S2 16\" 5?"} << 0.95 << "M/d/yyyy" << QStringList{"SCT_large=48"};
        // A length of 1650 yards is outside the range the finder allows, so it is dropped.
        QTest::newRow("a course length out of reason")
            << QStringList{"Yards: 1650"} << 0.95 << "M/d/yyyy" << QStringList{};
        QTest::newRow("a value of two fields")
            << QStringList{"Open"} << 0.95 << "M/d/yyyy" << QStringList{};
    }

    void proposesFromWords()
    {
        QFETCH(QStringList, lines);
        QFETCH(double, confidence);
        QFETCH(QString, libraryDates);
        QFETCH(QStringList, wanted);
        LibraryVocabulary library = knownLibrary(libraryDates);
        // These two additions make "Open" a value of two columns for the last row; other rows do
        // not mention it.
        library.values["Lvl"] << QStringLiteral("Open");
        library.values["Event"] << QStringLiteral("Open");
        QList<MapWord> words;
        for (int i = 0; i < lines.size(); ++i)
            words << line(lines[i], 100 + 80 * i, 100, confidence);
        QStringList got;
        const ParticularProposals proposals = ParticularsFinder::propose(words, library);
        for (const ParticularProposal& proposal : proposals)
            got << proposal.column + QLatin1Char('=') + proposal.value;
        // Both lists are sorted so the order of the proposals does not matter.
        got.sort();
        wanted.sort();
        QCOMPARE(got, wanted);
    }

    void dateSpelling_data()
    {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("format");
        // With no dates, or none that read as dates, mostUsed gives an empty format.
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("month first") << QStringList{"3/14/2026", "12/1/2025", "4/4/2026"} << "M/d/yyyy";
        // Days past 12 can only be days, which shows that the day comes first.
        QTest::newRow("day first, told by days past 12")
            << QStringList{"14/3/2026", "1/12/2025", "25/4/2026"} << "d/M/yyyy";
        // "March 1, 2026" is outnumbered by the two year-first dates, so the format used most
        // wins.
        QTest::newRow("year first, among others") << QStringList{"2026-03-14", "2025-12-01", "March 1, 2026"} << "yyyy-MM-dd";
        QTest::newRow("names of months") << QStringList{"March 14, 2026", "May 2, 2025"} << "MMMM d, yyyy";
        QTest::newRow("two-digit years") << QStringList{"03/14/26", "11/30/25"} << "MM/dd/yy";
        QTest::newRow("not dates") << QStringList{"soon", "tbd"} << QString();
    }

    void dateSpelling()
    {
        QFETCH(QStringList, dates);
        QFETCH(QString, format);
        QCOMPARE(DateSpelling::mostUsed(dates), format);
        // A round trip: a date spelled in the guessed format must read back as the same date.
        if (!format.isEmpty())
            QCOMPARE(DateSpelling::read(DateSpelling::spell(QDate(2026, 3, 14), format), format), QDate(2026, 3, 14));
    }

    // The library's values are its own, most used first; its dates as typed.
    void vocabularyOfTheLibrary()
    {
        // The database is opened while folder is in scope; both end with the test.
        TempProgramFolder folder;
        CourseDatabase database;
        database.open();
        QSqlQuery insert(database.database());
        // Event is never filled, so its values must come back empty.
        QVERIFY(insert.prepare(QStringLiteral("insert into Courses (Judge, Club, Lvl, Date) values (?, ?, ?, ?)")));
        // Tom Okafor is stored three times and Linda Hsu once, and Lone Star Paws twice, which
        // gives the order expected below. An empty club and a Lvl of one blank are left out of the
        // values, and the empty date is left out of the dates.
        const QList<QStringList> rows{{"Linda Hsu", "Lone Star Paws", "Novice", "3/14/2026"},
                                      {"Tom Okafor", "Lone Star Paws", "Masters", "3/15/2026"},
                                      {"Tom Okafor", "", "Masters", ""},
                                      {"Tom Okafor", "Cascade Agility Club", " ", "4/2/2026"}};
        for (const QStringList& row : rows) {
            // The prepared statement is reused for every row; each row binds all four placeholders
            // again before exec.
            for (int i = 0; i < row.size(); ++i)
                insert.bindValue(i, row[i]);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        const LibraryVocabulary library = LibraryVocabulary::fromDatabase(database.database());
        QCOMPARE(library.values.value("Judge"), (QStringList{"Tom Okafor", "Linda Hsu"}));
        QCOMPARE(library.values.value("Club"), (QStringList{"Lone Star Paws", "Cascade Agility Club"}));
        QCOMPARE(library.values.value("Lvl"), (QStringList{"Masters", "Novice"}));
        QVERIFY(library.values.value("Event").isEmpty());
        // Dates are kept exactly as typed, each once, and the empty one is dropped.
        QCOMPARE(library.dates, (QStringList{"3/14/2026", "3/15/2026", "4/2/2026"}));
    }

    // A window asks for a reading and goes on; the answer comes with the tag it asked with.
    void readsOffTheWindowThread()
    {
        const Particulars particulars = randomParticulars(31);
        Style style;
        style.layout = Layout::Classes;
        const QImage map = draw(particulars, style, 31);
        ParticularsReading reading;
        QList<QPair<quint64, ParticularsReading::Result>> answers;
        // The lambda holds answers by reference and uses this as its context, so answers is filled
        // while the QTRY macros below process events.
        connect(&reading, &ParticularsReading::finished, this,
                [&](quint64 tag, const ParticularsReading::Result& result) { answers.append({tag, result}); });

        reading.read(1, map, knownLibrary());
        // isReading is already true when read returns, so the request does not block the calling
        // thread.
        QVERIFY(reading.isReading());
        // Waits up to 60 seconds, processing events, for the single answer.
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 60000);
        QCOMPARE(answers[0].first, quint64(1));
        QCOMPARE(answers[0].second.outcome, MapText::Outcome::Read);
        QCOMPARE(asMap(answers[0].second.proposals).value("Judge"), particulars.judge);

        // A second request replaces the first, which reports nothing.
        answers.clear();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("map.png"));
        QVERIFY(map.save(path));
        reading.read(2, map, knownLibrary());
        // Sent straight after tag 2, while it is still being read; the file path goes through
        // readFile instead of a picture in memory.
        reading.readFile(3, path, knownLibrary());
        QTRY_VERIFY_WITH_TIMEOUT(!reading.isReading(), 60000);
        // Only one answer arrives, and it carries the tag of the last request.
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].first, quint64(3));
        QCOMPARE(asMap(answers[0].second.proposals).value("Club"), particulars.club);

        // Stop: the reading under way ends without a report.
        answers.clear();
        reading.read(4, map, knownLibrary());
        // Stops at once, before the reading can finish.
        reading.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!reading.isReading(), 60000);
        // Processes events for a short while, so a report that was already queued would arrive
        // before the check below.
        QTest::qWait(50);
        QVERIFY(answers.isEmpty());
    }
};

// Builds main() for this case; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestParticulars)
#include "TestParticulars.moc"
