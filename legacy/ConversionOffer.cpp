/*
 * Offers to convert a library at the course database's path when it is in an older format, runs
 * LibraryConversion::convert behind a progress bar that can stop it, and reports the counts
 * converted or the failure's description. It returns true only when the conversion finished.
 */
#include "legacy/ConversionOffer.h"

#include "app/AppError.h"
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/StopProgress.h"
#include "courses/CourseDatabase.h"
#include "legacy/LegacyFormat.h"
#include "legacy/LibraryConversion.h"
#include "legacy/LegacyTables.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString title = QStringLiteral("Convert Library");

}

bool offerLibraryConversion(QWidget* parent)
{
    const QString library = CourseDatabase::filePath();
    const LegacyFormat::Kind kind = LegacyFormat::of(library);
    if (kind == LegacyFormat::Kind::None)
        return false;
    // Only the file name of the kept original goes into the question.
    const QString kept = QFileInfo(LibraryConversion::keptOriginalPath(library, kind)).fileName();
    const QString question =
        QStringLiteral("%1 is a library of the earlier Windows program: %2.\n\nKestrova can convert it into a "
                       "library of its own, with every course of its table \"%3\" and every result of its table "
                       "\"%4\". The original file is kept unchanged beside it, as %5.\n\nConvert it now?")
            .arg(QDir::toNativeSeparators(library), LegacyFormat::description(kind), legacyCoursesTable(), legacyResultsTable(), kept);
    // Any answer but Yes leaves the library as it is.
    if (Prompts::message(parent, question, title, Prompts::Buttons::YesNo) != Prompts::Answer::Yes)
        return false;

    auto bar = makeStopProgress(parent, title, QStringLiteral("Converting the library..."), QStringLiteral("prgConvert"));
    // Reading and checking pass on what showStopProgress returns; putting in place shows nothing
    // and returns true.
    const auto progress = [&](LibraryConversion::Stage stage, qint64 done, qint64 total) {
        switch (stage) {
        case LibraryConversion::Stage::Reading:
            return showStopProgress(*bar, QStringLiteral("Reading %1 of %2 rows...").arg(done).arg(total), done, total);
        case LibraryConversion::Stage::Checking:
            return showStopProgress(*bar, QStringLiteral("Checking the new library..."), 0, 0);
        case LibraryConversion::Stage::PuttingInPlace:
            break;
        }
        return true;
    };
    try {
        const LibraryConversion::Result result =
            LibraryConversion::convert(library, legacyCoursesTable(), legacyResultsTable(), progress);
        // The progress bar is closed before the message box opens.
        bar.reset();
        Prompts::message(parent,
                         QStringLiteral("The library was converted: %1 courses and %2 results. The original file is "
                                        "kept as %3.")
                             .arg(result.courses)
                             .arg(result.results)
                             .arg(QDir::toNativeSeparators(result.keptOriginal)),
                         title);
        return true;
    } catch (const AppError& failure) {
        bar.reset();
        // A conversion the user stopped is not noted; any other failure is noted for this library
        // before it is shown.
        if (failure.number() != LibraryConversion::Stopped)
            CourseDatabase::noteNotConverted(library);
        Prompts::message(parent, failure.description(), title);
        return false;
    }
}
