#include "imaging/PictureDecodes.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

QThreadPool& decodingThreads()
{
    // As many threads as the machine has cores, as the global pool.
    static QThreadPool pool;
    return pool;
}

// Runs as the application object goes, before the program's statics: a decode still running
// after them would find the picture readers' own statics gone. What is queued is not wanted by
// anyone any more; what runs is waited for.
void endDecodes()
{
    decodingThreads().clear();
    decodingThreads().waitForDone();
}

} // namespace

QThreadPool& pictureDecodes()
{
    static const bool endedWithTheApplication = [] {
        qAddPostRoutine(endDecodes);
        return true;
    }();
    Q_UNUSED(endedWithTheApplication)
    return decodingThreads();
}
