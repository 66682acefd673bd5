/*
 * Asks for a file with an open-file dialog that starts in the program's folder, then merges it
 * into the library through LibraryMerge::merge under a stop-progress bar, rereads the courses
 * window and shows the merge's report. Any AppError ends the command with its description shown,
 * except the dialog's cancelled number, which ends it without a word.
 */
#include "legacy/LibraryImport.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/StopProgress.h"
#include "courses/RereadCourses.h"
#include "legacy/LibraryMerge.h"
#include "legacy/LegacyTables.h"

#include <QDir>

namespace {

const QString title = QStringLiteral("Import Library");
// The one failure number of the file dialog that ends the command without a message.
constexpr long cancelledDialog = 32755;

}

void importLibrary(QWidget* parent)
{
    Prompts::FileDialog dialog;
    dialog.title = title;
    dialog.folder = shared.AppPath;
    dialog.filter = QStringLiteral("Libraries (*.mdb;*.accdb)|*.mdb;*.accdb|All files (*)|*");
    QString source;
    try {
        source = Prompts::openFileName(parent, dialog);
    } catch (const AppError& failure) {
        if (failure.number() != cancelledDialog)
            Prompts::message(parent, failure.description(), title);
        return;
    }

    auto bar = makeStopProgress(parent, title, QStringLiteral("Importing %1...").arg(QDir::toNativeSeparators(source)),
                                QStringLiteral("prgImport"));
    // Its answer goes back to the merge, which stops the import when it is false.
    const auto progress = [&](qint64 done, qint64 total) {
        // Before the first table is announced, and while the register of dogs is filled after the
        // rows, there is no count to show.
        const QString label = total > 0 ? QStringLiteral("Importing %1 of %2 rows...").arg(done).arg(total)
                                        : QStringLiteral("Importing %1...").arg(QDir::toNativeSeparators(source));
        return showStopProgress(*bar, label, done, total);
    };
    try {
        const LibraryMerge::Report report = LibraryMerge::merge(source, legacyCoursesTable(), legacyResultsTable(), progress);
        // The bar goes before the courses window is reread and the report is shown, so it does not
        // stay open over them.
        bar.reset();
        rereadCoursesWindow();
        Prompts::message(parent, QStringLiteral("Imported from %1.\n\n%2").arg(QDir::toNativeSeparators(source), report.text()),
                         title);
    } catch (const AppError& failure) {
        bar.reset();
        Prompts::message(parent, failure.description(), title);
    }
}
