// Straighten of a 12-megapixel phone photo of a course map (4000 x 3000, the map at an angle on a
// darker table, shaded, JPEG at 70, as the tests make them): the sheet's corners found, the sheet
// warped flat to its paper, and its light evened out, each timed (the median of several runs, wall
// clock, and the processor time of all threads) and together judged against the target: <= 0.5 s.
// Run by hand: bench_straighten

#include "imaging/EvenOutLight.h"
#include "imaging/SheetFinder.h"
#include "imaging/SheetFlattening.h"
#include "support/PhotographedMap.h"
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineF>

#include <cstdio>

namespace {

constexpr int runs = 7;
constexpr double targetSeconds = 0.5;

}

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QSize photoSize(3000, 4000);
    const Straighten::Corners placed{QPointF(520, 450), QPointF(2530, 560), QPointF(2700, 3600), QPointF(350, 3520)};
    std::printf("making a %d x %d photo ...\n", photoSize.width(), photoSize.height());
    std::fflush(stdout);
    const QImage photo = photographed(drawnCourseMap(QSize(1654, 2339)), photoSize, placed);

    std::vector<double> finding, flattening, evening, whole, processor;
    Straighten::Sheet sheet;
    for (int run = 0; run < runs; ++run) {
        const double processorBefore = processorMilliseconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        sheet = Straighten::findSheet(photo);
        const double found = timer.nsecsElapsed() / 1e9;
        const QImage flat = Straighten::flatten(photo, sheet.corners, Straighten::paperOf(sheet.corners));
        const double flattened = timer.nsecsElapsed() / 1e9;
        const QImage even = Straighten::evenOutLight(flat);
        const double evened = timer.nsecsElapsed() / 1e9;
        if (even.isNull())
            qFatal("the sheet could not be straightened");
        finding.push_back(found);
        flattening.push_back(flattened - found);
        evening.push_back(evened - flattened);
        whole.push_back(evened);
        processor.push_back((processorMilliseconds(RUSAGE_SELF) - processorBefore) / 1e3);
    }
    double worstCorner = 0;
    for (size_t i = 0; i < 4; ++i)
        worstCorner = qMax(worstCorner, QLineF(sheet.corners[i], placed[i]).length());
    std::printf("sheet %s, corners at most %.1f pixels from where they were put\n", sheet.found ? "found" : "NOT found",
                worstCorner);
    std::printf("find the corners  %.3f s\n", median(finding));
    std::printf("warp flat         %.3f s\n", median(flattening));
    std::printf("even out light    %.3f s\n", median(evening));
    std::printf("Straighten        %.3f s (target <= %.1f s, ratio %.2f) %s   load %s\n", median(whole), targetSeconds,
                median(whole) / targetSeconds, median(whole) <= targetSeconds ? "PASS" : "FAIL",
                qPrintable(loadAverage()));
    // OpenCV shares the work among the processors: on a busy machine the wall clock waits for them.
    std::printf("processor time    %.3f s (all threads)\n", median(processor));
    return 0;
}
