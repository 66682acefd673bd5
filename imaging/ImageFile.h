#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

// A picture the way the image windows handle it: loaded from a file (its format recognised by
// content, whatever the file is called), edited through ImageProcess, saved to a new file.
// A loaded picture keeps its file's bytes, so saving it unedited writes an exact copy and its
// frames are decoded only when needed (small, when only a small one is needed). An edited
// picture keeps its decoded frames and the format it came from. Frames count from 1.
// Failures throw AppError with a description for the user, also when a frame turns out not to
// decode. Copies are cheap; one object caches a decoded frame, so it is not for two threads.
class ImageFile
{
public:
    ImageFile() = default; // no picture: isNull()

    // How far a load proves the picture readable: its first frame decoded (small for a JPEG), so
    // that a damaged picture fails at once; the same in full and kept, for a window that shows it
    // pixel for pixel next (a large JPEG then decodes once); or, for a picture that is only
    // copied, its header and structure alone, without holding it decoded.
    enum class Check { Decode, DecodeInFull, Structure };

    // A picture held in memory as a file's bytes; name says where it came from in messages.
    static ImageFile fromData(const QByteArray& fileData, const QString& name, Check check = Check::Decode);
    // Decoded frames (a scan, an edit) that are encoded in formatId when saved.
    static ImageFile fromFrames(const QVector<QImage>& frames, const QString& formatId);

    // Replaces this picture with the file's; leaves it as it was when the file cannot be read.
    void loadFile(const QString& path, Check check = Check::Decode);
    // Fails when the file exists: delete it first. Writes the file's own bytes for a picture that
    // was loaded or converted, the active frame in the picture's format for an edited one.
    void saveFile(const QString& path) const;
    // Saves over a file of that name, which stays whole until the new one is complete.
    void replaceFile(const QString& path) const;

    bool isNull() const { return m_frameSizes.isEmpty(); }
    int width() const;   // of the active frame
    int height() const;
    int frameCount() const { return int(m_frameSizes.size()); }
    QSize frameSize(int frame) const;
    int activeFrame() const { return m_activeFrame; }
    void setActiveFrame(int frame);
    QString formatId() const { return m_formatId; }
    // What to tell the user when the file goes on to pages that cannot be read (a multi-page TIFF
    // cut short): its frames are the pages before them. Empty when every page was read.
    QString missingFramesMessage() const;

    // The active frame, pixel for pixel.
    QImage picture() const;
    // A frame at the given size (an invalid size: as it is); a loaded frame needed smaller than
    // it is is decoded small.
    QImage framePicture(int frame, const QSize& size = QSize()) const;

private:
    void requireFrame(int frame) const;
    QImage decode(int frame, const QSize& needed) const;
    void proveReadable(Check check);

    QByteArray m_fileData;       // the file's bytes; empty for an edited picture
    QVector<QImage> m_frames;    // an edited picture's frames; empty for a loaded one
    QVector<QSize> m_frameSizes;
    QString m_formatId;
    QString m_name;
    bool m_framesMissing = false;
    int m_activeFrame = 1;
    // The last frame of a loaded picture decoded in full, kept for the next look at it.
    mutable QImage m_decoded;
    mutable int m_decodedFrame = 0;
    // A loaded JPEG's first frame as its load decoded it, at an eighth of its size: a picture
    // needed no larger (a scan scaled to fit a window) is made from it without decoding again.
    QImage m_loadDecoded;
};
