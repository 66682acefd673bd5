// Converting a library of the earlier Windows program: 50,000 courses and 200,000 results in a
// Jet 4 file made by make_jet4.py, next to mdb-export of both tables piped into sqlite3's
// .import in the same run; and that reference again, made to do what Kestrova does beyond copying
// the rows. Each side runs in a process of its own, so that its peak memory is its
// own; Kestrova's side counts its reader process too. Beside the wall clock, each side's processor
// time (user and system, its child processes included), which suffers less from a busy machine.
//
//     bench_legacy_import [COURSES RESULTS]
#include "BenchSupport.h"

#include "app/AppError.h"
#include "legacy/LibraryConversion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/wait.h>

namespace {

// Processor seconds, user and system, of this process and of its children waited for.
double processorSeconds()
{
    return (processorMilliseconds(RUSAGE_SELF) + processorMilliseconds(RUSAGE_CHILDREN)) / 1e3;
}

// The highest peak resident memory of this process's children while they run, sampled.
class ChildrenPeak
{
public:
    ChildrenPeak()
        : m_thread([this] {
              while (!m_stop) {
                  sample();
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~ChildrenPeak() { stop(); }
    double stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_peak;
    }

private:
    void sample()
    {
        const QByteArray self = QByteArray::number(qint64(getpid()));
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // Fields after the command's closing parenthesis: state, then the parent's pid.
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.value(1) != self)
                continue;
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    m_peak = std::max(m_peak.load(), line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0);
            }
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<double> m_peak{0};
    std::thread m_thread;
};

// Kestrova's side: the whole conversion, read, written, checked and put in place.
int convert(const QString& jet)
{
    ChildrenPeak readerPeak;
    const double processorAtStart = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    LibraryConversion::Result result;
    try {
        result = LibraryConversion::convert(jet, QStringLiteral("Courses"), QStringLiteral("DogData"));
    } catch (const AppError& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double processor = processorSeconds() - processorAtStart;
    const double reader = readerPeak.stop();
    std::printf("%f %f %f %lld %lld %f\n", seconds, peakResidentMegabytes(), reader, result.courses, result.results,
                processor);
    return 0;
}

// What Kestrova does beyond copying the rows, done by sqlite3 for the reference that does the
// same work: the file-name indexes and the check of the whole file. (The register of dogs is
// filled by the Dogs window when it opens, not by the conversion.)
const char* const sameWork =
    "CREATE INDEX CoursesByFilename ON Courses (Filename);"
    "CREATE INDEX DogDataByFilename ON DogData (Filename);"
    "PRAGMA integrity_check;";

// The reference: mdb-export of each table as CSV, piped into sqlite3's .import; with sameWork
// after it when asked.
int reference(const QString& jet, const QString& database, bool withSameWork)
{
    ChildrenPeak toolsPeak;
    const double processorAtStart = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    for (const char* table : {"Courses", "DogData"}) {
        const QString pipeline = QStringLiteral("mdb-export '%1' %2 | sqlite3 '%3' '.import --csv /dev/stdin %2'")
                                     .arg(jet, QLatin1String(table), database);
        QProcess shell;
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), pipeline});
        if (!shell.waitForFinished(600000) || shell.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(pipeline), shell.readAllStandardError().constData());
            return 1;
        }
    }
    if (withSameWork) {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {database, QString::fromLatin1(sameWork)});
        if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0
            || sqlite.readAllStandardOutput().trimmed() != "ok") {
            std::fprintf(stderr, "sqlite3 failed: %s\n", sqlite.readAllStandardError().constData());
            return 1;
        }
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The tools are the shell's children: their peaks come through its own rusage.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%f %f %f %f\n", seconds, children.ru_maxrss / 1024.0, toolsPeak.stop(),
                processorSeconds() - processorAtStart);
    return 0;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("--convert"))
        return convert(arguments.value(1));
    if (arguments.value(0) == QLatin1String("--reference"))
        return reference(arguments.value(1), arguments.value(2), false);
    if (arguments.value(0) == QLatin1String("--reference-same-work"))
        return reference(arguments.value(1), arguments.value(2), true);

    const int courses = arguments.value(0, QStringLiteral("50000")).toInt();
    const int results = arguments.value(1, QStringLiteral("200000")).toInt();
    QTemporaryDir folder;
    const QString made = folder.filePath(QStringLiteral("made.mdb"));
    std::printf("making a Jet 4 library of %d courses and %d results with make_jet4.py ...\n", courses, results);
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedChannels);
    maker.start(QStringLiteral("python3"), {QStringLiteral(KESTROVA_LEGACY_FILES "/make_jet4.py"), made,
                                            QStringLiteral("--courses"), QString::number(courses),
                                            QStringLiteral("--results"), QString::number(results)});
    if (!maker.waitForFinished(600000) || maker.exitCode() != 0)
        qFatal("make_jet4.py failed");
    std::printf("file: %.1f MB\n", QFileInfo(made).size() / 1048576.0);

    std::vector<double> ours, theirs, theirsSameWork, oursProcessor, theirsProcessor, theirsSameWorkProcessor;
    double oursParent = 0, oursReader = 0, theirsPeak = 0;
    for (int run = 0; run < 3; ++run) {
        const QString jet = folder.filePath(QStringLiteral("run%1/Courses1.mdb").arg(run));
        QDir().mkpath(QFileInfo(jet).path());
        QFile::copy(made, jet);
        const QList<QByteArray> kestrova = runChild({QStringLiteral("--convert"), jet});
        if (kestrova.value(3).toLongLong() != courses || kestrova.value(4).toLongLong() != results)
            qFatal("the conversion did not bring every row across");
        ours.push_back(kestrova.value(0).toDouble());
        oursProcessor.push_back(kestrova.value(5).toDouble());
        oursParent = std::max(oursParent, kestrova.value(1).toDouble());
        oursReader = std::max(oursReader, kestrova.value(2).toDouble());

        const QString database = folder.filePath(QStringLiteral("run%1/reference.db").arg(run));
        const QList<QByteArray> tools = runChild({QStringLiteral("--reference"), made, database});
        theirs.push_back(tools.value(0).toDouble());
        theirsProcessor.push_back(tools.value(3).toDouble());
        theirsPeak = std::max({theirsPeak, tools.value(1).toDouble(), tools.value(2).toDouble()});
        const QString sameWorkDatabase = folder.filePath(QStringLiteral("run%1/reference-same-work.db").arg(run));
        const QList<QByteArray> toolsSameWork = runChild({QStringLiteral("--reference-same-work"), made, sameWorkDatabase});
        theirsSameWork.push_back(toolsSameWork.value(0).toDouble());
        theirsSameWorkProcessor.push_back(toolsSameWork.value(3).toDouble());
        std::printf("run %d (load %s): Kestrova %.2f s (processor %.2f s), mdb-export | sqlite3 %.2f s (%.2f s), "
                    "with the same indexes and check %.2f s (%.2f s)\n",
                    run + 1, qPrintable(loadAverage()), ours.back(), oursProcessor.back(), theirs.back(),
                    theirsProcessor.back(), theirsSameWork.back(), theirsSameWorkProcessor.back());
    }
    const double kestrova = median(ours);
    const double tools = median(theirs);
    std::printf("\nconversion (median of 3): Kestrova %.2f s, mdb-export | sqlite3 .import %.2f s\n", kestrova, tools);
    std::printf("ratio Kestrova / reference: %.2f (target <= 1.0)\n", kestrova / tools);
    std::printf("processor time (median of 3): Kestrova %.2f s, reference %.2f s, ratio %.2f\n", median(oursProcessor),
                median(theirsProcessor), median(oursProcessor) / median(theirsProcessor));
    const double toolsSameWork = median(theirsSameWork);
    std::printf("reference doing the same work (indexes, integrity check): %.2f s, ratio %.2f\n", toolsSameWork,
                kestrova / toolsSameWork);
    std::printf("peak resident memory: Kestrova %.0f MB, its reader %.0f MB (target <= 200 MB each); "
                "reference tools %.0f MB\n",
                oursParent, oursReader, theirsPeak);
    return 0;
}
