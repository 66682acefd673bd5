// Reading a course map's particulars: a Letter page at 300 dpi read by Kestrova (orientation,
// words, proposals) next to the `tesseract` command on the same picture, finding the orientation
// (--psm 0) and the words (--psm 11) as Kestrova does; then, over many generated maps as printed
// as scanned and as photographed with a phone (at an angle, shaded, JPEG), the share of
// particulars proposed right and proposed wrong.
//
//   QT_QPA_PLATFORM=offscreen bench_particulars [maps of each kind, 50 unless given]

#include "BenchSupport.h"

#include "imaging/PictureReader.h"
#include "particulars/ParticularsFinder.h"
#include "particulars/ParticularsReading.h"
#include "particulars/TextReader.h"
#include "support/CourseMapPictures.h"
#include "support/PhotographedMap.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

using namespace CourseMapPictures;

namespace {

LibraryVocabulary handlersLibrary()
{
    LibraryVocabulary library;
    library.values["Judge"] = judges();
    library.values["Club"] = clubs();
    library.values["Event"] = events();
    library.values["Lvl"] = levels();
    library.values["Sanction"] = sanctions();
    library.values["Facility"] = facilities();
    library.values["Surface"] = surfaces();
    library.dates = {QStringLiteral("3/14/2026"), QStringLiteral("11/2/2025")};
    return library;
}

double commandSeconds(const QStringList& arguments)
{
    QElapsedTimer clock;
    clock.start();
    QProcess command;
    command.start(QStringLiteral("tesseract"), arguments);
    if (!command.waitForFinished(120000) || command.exitCode() != 0)
        qFatal("tesseract %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
               command.readAllStandardError().constData());
    return clock.nsecsElapsed() / 1e9;
}

struct Tally
{
    int printed = 0;
    int right = 0;
    int wrong = 0;
    QMap<QString, int> missed; // column -> maps that printed it but had it not proposed
};

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int maps = argc > 1 ? QByteArray(argv[1]).toInt() : 50;
    const LibraryVocabulary library = handlersLibrary();
    std::printf("load average %s\n", qPrintable(loadAverage()));

    // Speed: one scan-like Letter page, read from its file by each side.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("map.png"));
    Style style;
    style.layout = Layout::Lines;
    if (!scanned(draw(randomParticulars(1), style, 1), 1).save(path))
        qFatal("cannot write %s", qPrintable(path));
    std::vector<double> ours, oursWarm, command;
    for (int run = 0; run < 3; ++run) {
        // A fresh thread each time, so that each first reading makes its engines as the command does.
        std::atomic_bool stop{false};
        double first = 0, second = 0;
        std::thread reader([&] {
            for (double* seconds : {&first, &second}) {
                QElapsedTimer clock;
                clock.start();
                const QImage map = PictureReader::read(path);
                const MapText text = TextReader::read(map, TextReader::Options(), stop);
                ParticularsFinder::propose(text.words, library);
                *seconds = clock.nsecsElapsed() / 1e9;
            }
        });
        reader.join();
        ours.push_back(first);
        oursWarm.push_back(second);
        command.push_back(commandSeconds({path, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("0")}) +
                          commandSeconds({path, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("11")}));
    }
    std::printf("Letter page, 300 dpi (2550 x 3300), median of 3:\n");
    std::printf("  Kestrova, first reading on a thread: %.2f s\n", median(ours));
    std::printf("  Kestrova, next reading on that thread: %.2f s\n", median(oursWarm));
    std::printf("  tesseract --psm 0 and --psm 11:      %.2f s\n", median(command));
    std::printf("  ratio (first reading / command): %.2f\n", median(ours) / median(command));

    // Accuracy over generated maps, as printed (a PDF page drawn), as scanned and as photographed:
    // a 12-megapixel phone photo of the sheet lying on a table, not straightened.
    enum class Kind { Printed, Scanned, Photographed };
    for (const Kind kind : {Kind::Printed, Kind::Scanned, Kind::Photographed}) {
        Tally tally;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < maps; ++i) {
            const quint32 seed = 1000u + quint32(i);
            const Particulars particulars = randomParticulars(seed);
            const Style mapStyle = randomStyle(seed);
            QImage map = draw(particulars, mapStyle, seed);
            if (kind == Kind::Scanned) {
                map = scanned(map, seed);
            } else if (kind == Kind::Photographed) {
                QRandomGenerator tilt(seed);
                auto by = [&] { return tilt.bounded(120.0); };
                map = photographed(map, QSize(3024, 4032),
                                   {QPointF(260 + by(), 300 + by()), QPointF(2760 - by(), 220 + by()),
                                    QPointF(2880 - by(), 3800 - by()), QPointF(140 + by(), 3720 - by())},
                                   seed);
            }
            const QMap<QString, QString> want = expected(particulars, mapStyle.layout, QStringLiteral("M/d/yyyy"), true);
            std::atomic_bool stop{false};
            const ParticularsReading::Result result = ParticularsReading::readNow(map, library, TextReader::Options(), stop);
            tally.printed += int(want.size());
            for (auto it = want.cbegin(); it != want.cend(); ++it) {
                const bool proposed = std::any_of(result.proposals.cbegin(), result.proposals.cend(),
                                                  [&](const ParticularProposal& p) { return p.column == it.key(); });
                if (!proposed)
                    ++tally.missed[it.key()];
            }
            for (const ParticularProposal& proposal : result.proposals) {
                if (want.value(proposal.column) == proposal.value) {
                    ++tally.right;
                } else {
                    ++tally.wrong;
                    std::printf("  wrong on map %d: %s = '%s' (read '%s'), printed '%s'\n", i, qPrintable(proposal.column),
                                qPrintable(proposal.value), qPrintable(proposal.read), qPrintable(want.value(proposal.column)));
                }
            }
        }
        std::printf("%d maps %s: %d particulars printed, %.1f %% proposed right, %.1f %% proposed wrong (%.1f s a map)\n",
                    maps,
                    kind == Kind::Scanned        ? "scanned (grain, dust)"
                    : kind == Kind::Photographed ? "photographed (angle, shade, JPEG)"
                                                 : "as printed",
                    tally.printed, 100.0 * tally.right / tally.printed,
                    100.0 * tally.wrong / tally.printed, clock.elapsed() / 1000.0 / maps);
        QStringList missed;
        for (auto it = tally.missed.cbegin(); it != tally.missed.cend(); ++it)
            missed << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        std::printf("  not proposed (maps): %s\n", qPrintable(missed.join(QStringLiteral(", "))));
    }
    return 0;
}
