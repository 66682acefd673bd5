#pragma once

class QThreadPool;

// The threads that decode course pictures off the window's thread (ahead of need, or while a key
// is held). Not Qt's global pool: Qt's smooth scaling, which the window's thread does when it
// paints a picture at another size, splits a large scaling over the global pool and waits for it,
// so a decode queued there would hold up the paint for as long as the decode takes.
QThreadPool& pictureDecodes();
