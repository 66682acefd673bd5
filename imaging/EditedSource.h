#pragma once

#include "imaging/SheetFlattening.h"
#include "imaging/SourceEdits.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

// A picture file that a smaller picture was made from, as the file was then, and the crops, turns
// and flips made on the smaller picture since: the same picture at the file's own resolution.
class EditedSource
{
public:
    EditedSource() = default; // none: isNull()
    // path: the file, as it is now; frame (from 1): the frame read from it, of sourceSize pixels;
    // shown: the size of the smaller picture made from it. name: what messages call the picture,
    // the file the user chose where path is Kestrova's working copy of it; path when empty.
    EditedSource(const QString& path, int frame, const QSize& sourceSize, const QSize& shown,
                 const QString& name = QString());

    // A source that is drawn rather than read (a PDF page): draw gives the whole picture, of
    // sourceSize pixels, when it is wanted; path is the file it is drawn from, which must not
    // change meanwhile. Nothing of it is held until then.
    EditedSource(const QString& path, const QSize& sourceSize, const QSize& shown, const QString& name,
                 std::function<QImage()> draw);

    bool isNull() const { return m_edits.isNull(); }
    SourceEdits& edits() { return m_edits; }
    const SourceEdits& edits() const { return m_edits; }

    // The edited picture straightened as the smaller one was: the sheet with these corners (in
    // the smaller picture's pixels, as it is now) warped flat to its paper, its light evened out
    // when asked; shown: the size of the smaller picture straightened. The crops, turns and flips
    // that follow act on the straightened picture.
    void straighten(const Straighten::Corners& corners, Straighten::Paper paper, bool evenOutLight,
                    const QSize& shown);

    // The file's pixels the edits keep, turned and flipped, at no more than needed (an invalid
    // size: all of them); only the kept part is read, unless the picture was straightened, which
    // takes the kept part at its own resolution. AppError, saying why, when the file is gone or no
    // longer holds the picture that was read from it.
    QImage editedPicture(const QSize& needed = QSize()) const;

private:
    // The file's pixels these edits keep, turned and flipped, at no more than needed.
    QImage readKept(const SourceEdits& edits, const QSize& needed) const;

    // A straightening and the edits made before it, on the picture the one before it gave.
    struct Straightening
    {
        SourceEdits before;
        Straighten::Corners corners; // in the pixels of the picture the edits before it give
        Straighten::Paper paper;
        bool evenOutLight;
    };
    std::vector<Straightening> m_straightenings;

    QString m_path;
    QString m_name;
    std::function<QImage()> m_draw;
    int m_frame = 1;
    qint64 m_bytes = -1;
    QDateTime m_modified;
    SourceEdits m_edits;
};
