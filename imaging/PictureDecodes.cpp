#include "imaging/PictureDecodes.h"

#include <QThreadPool>

QThreadPool& pictureDecodes()
{
    // As many threads as the machine has cores, as the global pool.
    static QThreadPool pool;
    return pool;
}
