// Backing up a large library: "Backup Database" pressed to done (the copy checked and flushed to
// disk) while the Courses window has the library open, next to cp of the same file followed by
// sync of the copy. Run by hand: bench_backup [megabytes] [folder]
// The library is generated once into the folder (on a real disk, not tmpfs) and reused.

#include "app/Prompts.h"
#include "app/ProgramFolder.h"
#include "app/SharedState.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "courses/DatabaseBackup.h"
#include "help/UtilitiesWindow.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>

namespace {

// Notes of about 2 KB a course, as a handler who writes a lot would have: 100,000 courses to 200 MB.
QString notes(QRandomGenerator& random)
{
    static const QStringList words = {"weaves", "tunnel", "serpentine", "table", "A-frame", "dogwalk", "teeter",
                                      "threadle", "pinwheel", "off-course", "refusal", "lead change"};
    QString text;
    while (text.size() < 2000)
        text += words.at(int(random.bounded(words.size()))) + QLatin1Char(' ');
    return text;
}

void makeLibrary(const QString& folder, qint64 bytes)
{
    const QString path = folder + QStringLiteral("/Courses1.mdb");
    if (QFileInfo(path).size() >= bytes)
        return;
    QFile::remove(path);
    std::printf("generating a %lld MB library in %s ...\n", bytes >> 20, qPrintable(folder));
    CourseDatabase database;
    database.open();
    QSqlDatabase db = database.database();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into Courses (Filename, ImagePath, Club, Judge, Notes, Sanction, Lvl, "
                                  "Event, Date, VideoVolume) values (?, ?, ?, ?, ?, 'AKC', 'Open', 'Standard', "
                                  "'2026-04-01', 'Local Disk')"));
    QSqlQuery result(db);
    result.prepare(QStringLiteral("insert into DogData (Dog_name, Filename, Placement, Points, Time, Qualify) "
                                  "values (?, ?, '1', '10', '35.2', 'Q')"));
    QRandomGenerator random(7);
    for (int i = 0; QFileInfo(path).size() < bytes;) {
        db.transaction();
        for (int j = 0; j < 1000; ++j, ++i) {
            const QString filename = QStringLiteral("course%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
            insert.addBindValue(filename);
            insert.addBindValue(QStringLiteral("%1/course%2.jpg").arg(folder).arg(i));
            insert.addBindValue(QStringLiteral("Club %1").arg(i % 97));
            insert.addBindValue(QStringLiteral("Judge %1").arg(i % 31));
            insert.addBindValue(notes(random));
            if (!insert.exec())
                qFatal("cannot make the library");
            result.addBindValue(QStringLiteral("Dog %1").arg(i % 300));
            result.addBindValue(filename);
            result.exec();
        }
        db.commit();
    }
}

double pressBackup()
{
    auto* window = WindowRegistry::instance().show<UtilitiesWindow>();
    QElapsedTimer timer;
    timer.start();
    window->cmdBackup->click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}

// The same backup without the window around it, to tell its own cost from the progress bar's.
double copyAlone(const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    DatabaseBackup::copy(folder + QStringLiteral("/Courses1.mdb"), folder + QStringLiteral("/Courses1_bak.mdb"));
    return timer.nsecsElapsed() / 1e9;
}

// Over the copy made before, as the backup replaces the earlier backup: both pay for freeing it.
double copyAndSync(const QString& from, const QString& to)
{
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(QStringLiteral("cp"), {from, to}) != 0 || QProcess::execute(QStringLiteral("sync"), {to}) != 0)
        qFatal("cp or sync failed");
    return timer.nsecsElapsed() / 1e9;
}

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::homePath() + "/kestrova-bench-backup";
    QDir().mkpath(folder);
    setProgramFolderForTesting(folder);
    makeLibrary(folder, megabytes << 20);
    Prompts::startAnswering();

    shared.AppPath = folder;
    shared.ImagePath = folder;
    shared.CurrentSQL = CourseSql::defaultCourseQuery();
    shared.DefaultCourseSQL = shared.CurrentSQL;
    auto* courses = WindowRegistry::instance().show<CoursesWindow>();
    QCoreApplication::processEvents();
    std::printf("library: %.0f MB, %d courses open in the Courses window\n",
                QFileInfo(folder + "/Courses1.mdb").size() / 1048576.0, courses->adoPrimaryRS.recordCount());

    // Both read the library from the page cache: one copy first, not counted.
    const QString plainCopy = folder + QStringLiteral("/plain-copy.mdb");
    copyAndSync(folder + "/Courses1.mdb", plainCopy);
    std::vector<double> backups;
    std::vector<double> alone;
    std::vector<double> copies;
    for (int i = 0; i < 5; ++i) {
        backups.push_back(pressBackup());
        alone.push_back(copyAlone(folder));
        copies.push_back(copyAndSync(folder + "/Courses1.mdb", plainCopy));
    }
    QFile::remove(plainCopy);
    for (const Prompts::Shown& shown : Prompts::shownMessages())
        std::printf("message: %s\n", qPrintable(shown.text));

    const double backup = median(backups);
    const double copy = median(copies);
    std::printf("Backup Database pressed to done (copied, checked, flushed), median of 5: %.2f s\n", backup);
    std::printf("the same backup without the window, median of 5: %.2f s\n", median(alone));
    std::printf("cp + sync of the copy, median of 5: %.2f s\n", copy);
    std::printf("ratio %.2f (target <= 1.5)\n", backup / copy);
    WindowRegistry::instance().unloadAll();
    return 0;
}
