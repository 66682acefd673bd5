// Importing results from CSV files a handler may pick by mistake or receive: each file chosen
// through "Import CSV..." as the results window offers it, the Import Results window answered with
// Import (taking the rows without the refused lines), in a process of its own so that its peak
// memory is its own. Beside the reading up to the window, libcsv alone parsing the same file,
// counting values; beside the import (Import pressed to done), libcsv and SQLite's C API alone
// adding the same rows to an empty library. Run by hand: bench_csv_import [folder]
// The files are generated once into the folder and reused.

#include "app/Prompts.h"
#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "courses/CourseDatabase.h"
#include "csv/CsvCommands.h"
#include "csv/ImportResultsWindow.h"
#include "BenchSupport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>

#include <csv.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>
#include <time.h>

namespace {

struct Case
{
    const char* name;
    const char* what;
};

const Case cases[] = {
    {"fifo", "a FIFO named results.csv"},
    {"columns", "a 1 MB header of 524,290 columns"},
    {"most-columns", "255 columns (the most taken), 1,000 rows"},
    {"refused", "1,000,000 refused lines round 2 good rows"},
    {"one-value", "10 MB of one-value rows"},
    {"long-line", "one 50 MB line of 25,000,000 values"},
    {"long-value", "one 50 MB quoted value"},
    {"wide-rows", "60 rows of two 1 MB values"},
    {"rows", "1,000,000 results of 7 columns"},
};

// Writes the file in pieces, so that making it takes little memory.
void writeFile(const QString& path, const QByteArray& head, const QByteArray& piece, qint64 repeats,
               const QByteArray& tail)
{
    if (QFileInfo::exists(path))
        return;
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(head);
    const qint64 perWrite = qMax<qint64>(1, (1 << 20) / piece.size());
    const QByteArray block = piece.repeated(perWrite);
    for (qint64 done = 0; done < repeats; done += perWrite)
        file.write(done + perWrite <= repeats ? block : piece.repeated(repeats - done));
    file.write(tail);
    file.close();
    file.rename(path);
}

QString makeCase(const QString& folder, const QByteArray& name)
{
    const QString path = folder + QStringLiteral("/%1.csv").arg(QString::fromLatin1(name));
    if (name == "fifo") {
        if (!QFileInfo::exists(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("mkfifo failed");
    } else if (name == "columns") {
        writeFile(path, "a", ",a", 524289, "\r\nRex\r\n");
    } else if (name == "most-columns") {
        writeFile(path, "Dog_name" + QByteArray(",Remarks").repeated(254) + "\r\n",
                  "Rex" + QByteArray(",tight turns").repeated(254) + "\r\n", 1000, QByteArray());
    } else if (name == "refused") {
        writeFile(path, "Dog_name,Notes\r\nRex,fast\r\n", "Bolt\r\n", 1000000, "Ace,clean\r\n");
    } else if (name == "one-value") {
        writeFile(path, "Dog_name\r\n", "Rex\r\n", (10 << 20) / 5, QByteArray());
    } else if (name == "long-line") {
        writeFile(path, "Dog_name,Notes\r\n", "x,", 25 << 20, "\r\n");
    } else if (name == "long-value") {
        writeFile(path, "Dog_name,Notes\r\nRex,\"", "n", 50 << 20, "\"\r\nAce,clean\r\n");
    } else if (name == "wide-rows") {
        writeFile(path, "Dog_name,Notes\r\n", QByteArray(1000000, 'd') + "," + QByteArray(1000000, 'n') + "\r\n", 60,
                  QByteArray());
    } else if (name == "rows") {
        writeFile(path, "Dog_name,Filename,Notes,Placement,Points,Time,Qualify\r\n",
                  "Rex,Jumpers 3.jpg,tight turns at 7 then a clean weave entry,1,10,35.21,Q\r\n", 1000000, QByteArray());
    }
    return path;
}

// libcsv alone over the file: the values and rows counted, nothing kept.
double bareParseSeconds(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return 0;
    QElapsedTimer timer;
    timer.start();
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_EMPTY_IS_NULL);
    csv_set_blk_size(&parser, 1 << 20);
    qint64 counts[2] = {0, 0};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    while (true) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        csv_parse(
            &parser, chunk.constData(), size_t(chunk.size()),
            [](void*, size_t, void* data) { ++static_cast<qint64*>(data)[0]; },
            [](int, void* data) { ++static_cast<qint64*>(data)[1]; }, counts);
    }
    csv_fini(
        &parser, [](void*, size_t, void* data) { ++static_cast<qint64*>(data)[0]; },
        [](int, void* data) { ++static_cast<qint64*>(data)[1]; }, counts);
    csv_free(&parser);
    return timer.nsecsElapsed() / 1e9;
}

// What the bare import gathers while libcsv reads: the row being read and the statement.
struct BareImport
{
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    QByteArrayList header;
    std::vector<QByteArray> values;
    std::vector<bool> nulls;
    qint64 rows = 0;
};

void bareValue(void* bytes, size_t length, void* data)
{
    auto& bare = *static_cast<BareImport*>(data);
    bare.values.emplace_back(bytes ? QByteArray(static_cast<const char*>(bytes), qsizetype(length)) : QByteArray());
    bare.nulls.push_back(!bytes);
}

void bareRowEnd(int, void* data)
{
    auto& bare = *static_cast<BareImport*>(data);
    if (bare.header.isEmpty()) {
        for (const QByteArray& name : bare.values)
            bare.header << name;
        QByteArrayList marks;
        for (qsizetype i = 0; i < bare.header.size(); ++i)
            marks << "?";
        const QByteArray sql = "INSERT INTO DogData (" + bare.header.join(", ") + ") VALUES (" + marks.join(", ") + ")";
        if (bare.header.size() > 255 || sqlite3_prepare_v2(bare.db, sql.constData(), -1, &bare.insert, nullptr) != SQLITE_OK)
            bare.insert = nullptr;
    } else if (bare.insert && qsizetype(bare.values.size()) == bare.header.size()
               && std::all_of(bare.values.cbegin(), bare.values.cend(),
                              [](const QByteArray& value) { return value.size() <= (1 << 20); })) {
        for (size_t i = 0; i < bare.values.size(); ++i) {
            if (bare.nulls[i])
                sqlite3_bind_null(bare.insert, int(i + 1));
            else
                sqlite3_bind_text(bare.insert, int(i + 1), bare.values[i].constData(), int(bare.values[i].size()),
                                  SQLITE_STATIC);
        }
        if (sqlite3_step(bare.insert) == SQLITE_DONE)
            ++bare.rows;
        sqlite3_reset(bare.insert);
    }
    bare.values.clear();
    bare.nulls.clear();
}

// The same import without Kestrova: libcsv reads the file once and each row that has as many
// values as the header goes into an empty library through SQLite's C API, in one transaction.
double bareImportSeconds(const QString& path, const QString& folder)
{
    if (!QFileInfo(path).isFile())
        return 0;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    setProgramFolderForTesting(folder);
    {
        CourseDatabase database;
        database.open();
    }
    BareImport bare;
    sqlite3_open(QFile::encodeName(CourseDatabase::filePath()).constData(), &bare.db);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(bare.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_EMPTY_IS_NULL);
    csv_set_blk_size(&parser, 1 << 20);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    while (true) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty() || (bare.header.size() > 255))
            break;
        csv_parse(&parser, chunk.constData(), size_t(chunk.size()), bareValue, bareRowEnd, &bare);
    }
    csv_fini(&parser, bareValue, bareRowEnd, &bare);
    csv_free(&parser);
    sqlite3_finalize(bare.insert);
    sqlite3_exec(bare.db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(bare.db);
    return bare.rows > 0 ? seconds : 0;
}

// Notes the longest time the windows were not answered while a progress window was up: the time
// between two turns of the event loop.
class AnswerWatch : public QObject
{
public:
    AnswerWatch()
    {
        qApp->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this, [this] {
            if (m_up) {
                longestMs = qMax(longestMs, m_clock.nsecsElapsed() / 1e6);
                longestProcessorMs = qMax(longestProcessorMs, threadProcessorMs() - m_processorAt);
                restart();
            }
        });
    }

    // The same wait counted in this thread's processor time: what it would be on an idle machine.
    static double threadProcessorMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }

    double longestMs = 0;
    double longestProcessorMs = 0;
    int progressWindows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (qobject_cast<QProgressDialog*>(watched)) {
            if (event->type() == QEvent::Show && !m_up) {
                m_up = true;
                ++progressWindows;
                restart();
                // A progress window goes without a Hide its filter would see.
                connect(watched, &QObject::destroyed, this, [this] { m_up = false; });
            } else if (event->type() == QEvent::Hide) {
                m_up = false;
            }
        }
        return false;
    }

private:
    void restart()
    {
        m_clock.restart();
        m_processorAt = threadProcessorMs();
    }

    bool m_up = false;
    QElapsedTimer m_clock;
    double m_processorAt = 0;
};

// One file through the window, in this process: prints the figures main reads.
int measure(const QString& folder, const QByteArray& name)
{
    const QString path = makeCase(folder, name);
    const QString library = folder + QStringLiteral("/library-") + QString::fromLatin1(name);
    QDir(library).removeRecursively();
    QDir().mkpath(library);
    setProgramFolderForTesting(library);
    {
        CourseDatabase database;
        database.open();
    }
    shared.AppPath = library;
    Prompts::startAnswering();

    QWidget results;
    results.setWindowTitle(QStringLiteral("Results"));
    results.show();
    QCoreApplication::processEvents();

    AnswerWatch watch;
    QElapsedTimer timer;
    double toWindowMs = -1;
    Prompts::setNextFileName(path);
    Prompts::setNextDialogAnswer([&](QDialog& dialog) {
        toWindowMs = timer.nsecsElapsed() / 1e6;
        auto& window = static_cast<ImportResultsWindow&>(dialog);
        if (window.chkWithoutRefused->isVisible())
            window.chkWithoutRefused->setChecked(true);
        window.cmdImport->click();
        // A file without a row to import leaves the window up, Import disabled.
        if (window.isVisible())
            window.reject();
    });
    timer.start();
    CsvCommands::importResults(&results);
    const double totalMs = timer.nsecsElapsed() / 1e6;

    QString said;
    for (const Prompts::Shown& shown : Prompts::shownMessages())
        said = shown.text.left(60).replace(QLatin1Char(' '), QLatin1Char('_'));
    std::printf("%.0f %.0f %.1f/%.1f %d %.0f %s\n", totalMs, toWindowMs, watch.longestMs, watch.longestProcessorMs,
                watch.progressWindows, peakResidentMegabytes(), qPrintable(said));
    return 0;
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "measure")
        return measure(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]));

    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::homePath() + "/kestrova-bench-csv";
    QDir().mkpath(folder);
    std::printf("load %s; targets: peak <= 200 MB, no wait over 100 ms once the progress window is up (wait/cpu: the "
                "longest wait on the wall clock / in the window thread's processor time)\n",
                qPrintable(loadAverage()));
    std::printf("%-46s %9s %9s %6s %9s %9s %6s %11s %8s %7s  %s\n", "file", "window ms", "libcsv ms", "ratio",
                "import ms", "bare ms", "ratio", "wait/cpu", "progress", "peak MB", "message");
    for (const Case& each : cases) {
        const QString path = makeCase(folder, each.name);
        const QList<QByteArray> figures = runChild({QStringLiteral("measure"), folder, QString::fromLatin1(each.name)});
        const double parse = bareParseSeconds(path) * 1e3;
        const double bareImport = bareImportSeconds(path, folder + QStringLiteral("/bare")) * 1e3;
        const double total = figures.value(0).toDouble();
        const double window = figures.value(1).toDouble();
        // Without a window the file was refused: all its time is the reading's.
        const double reading = window < 0 ? total : window;
        const double import = window < 0 ? 0 : total - window;
        const auto ratio = [](double ours, double theirs) {
            return ours > 0 && theirs > 0 ? QString::number(ours / theirs, 'f', 1) : QStringLiteral("-");
        };
        std::printf("%-46s %9.0f %9.0f %6s %9.0f %9.0f %6s %11s %8s %7s  %s\n", each.what, reading, parse,
                    qPrintable(ratio(reading, parse)), import, bareImport, qPrintable(ratio(import, bareImport)),
                    figures.value(2).constData(), figures.value(3).constData(), figures.value(4).constData(),
                    qPrintable(QString::fromUtf8(figures.value(5)).replace(QLatin1Char('_'), QLatin1Char(' '))));
        std::fflush(stdout);
    }
    return 0;
}
