#pragma once

#include "courses/CourseDatabase.h"
#include "courses/FieldBinder.h"
#include "courses/RecordsWindow.h"
#include "courses/Recordset.h"
#include "imaging/PictureInBackground.h"
#include "imaging/PictureLookAhead.h"
#include "thumbnails/ThumbnailPool.h"

#include <QTimer>
#include <QVector>

class ParticularsProposals;
class QFrame;
class Toolbar;
class QLabel;
class QPushButton;

// The main window: one course at a time, its picture, and the commands that move through the
// courses, add, edit, delete and reload them.
class CoursesWindow : public RecordsWindow
{
    Q_OBJECT

    // First, so that the connection outlives the record set that reads through it.
    CourseDatabase m_database;

public:
    static constexpr int fieldCount = 25;
    // The boxes of the course's video clip.
    static constexpr int videoVolumeField = 23;
    static constexpr int videoPathField = 24;
    // The courses read at once when the window opens the library's own query, and then at each
    // turn of the event loop until all are read: few enough that a turn stays short.
    static constexpr int rowsReadAtOnce = 200;

    CoursesWindow();
    ~CoursesWindow() override;

    // Reloads the Courses window on CurrentSQL, as every search hands it a query. Shows it when the
    // query found courses; otherwise says "No Records Found" over asker and leaves it hidden.
    // Returns whether courses were found.
    static bool reloadWithCurrentSql(QWidget* asker);

    // The text of a field box (txtFields(n)); setting it changes the bound column.
    QString fieldText(int index) const;
    void setFieldText(int index, const QString& text);
    QWidget* fieldBox(int index) const { return txtFields.at(index); }
    // Another window's change to boxes of the current course (index, text). A browsing window
    // starts editing first, so that Update stores the change and Cancel discards it.
    void writePendingChange(const QList<QPair<int, QString>>& fields);

    // Shows the current course's picture, fitted, and offers cmdCrun for design files.
    void validateImage();
    // Whether imgCourse shows the current course's picture in full, rather than its thumbnail or
    // none while it is being read.
    bool showsFullPicture() const { return m_fullPictureShown; }
    // Whether imgCourse shows the current course's thumbnail until its full picture comes.
    bool showsThumbnail() const { return m_thumbnailShown; }
    // The desktop's size class of the thumbnails shown while the full picture is on its way.
    static constexpr ThumbnailCache::SizeClass thumbnailSize = ThumbnailCache::SizeClass::Large;
    // Puts a picture into imgCourse at its own size, not yet fitted (FitCourseImage fits it).
    // A large picture is kept no larger than the course box needs.
    void showUnfittedPicture(const QImage& picture);
    // The same for a picture file; an unreadable file leaves imgCourse without a picture.
    void showUnfittedPictureFile(const QString& path);
    // Leaves imgCourse without a picture.
    void clearPicture();
    // Fits imgCourse's picture into the course box, keeping its proportions, shows it and
    // restores the window's size. Without a picture nothing changes.
    void FitCourseImage();

    // Moves to the course of that CourseId, looked for first at the likely 1-based position, and
    // shows its picture. False when it is not among the window's courses, a course is being added
    // or edited, or the row being left cannot be written (which is then said).
    bool showCourse(qint64 courseId, int likelyPosition = 0);

    // Switches the buttons between browsing (true) and adding or editing (false).
    void ShowBrowseButtons(bool browsing);

    // Before the window is reloaded or closed while a course is being added or edited with
    // changes: asks over asker whether to save them. False when the user chose to stay, or when
    // saving failed (and said why); the course is then still being added or edited.
    bool settleAddOrEdit(QWidget* asker);

    // The window's connection to the library, for a change that spans more than one of its writes
    // (a picture file and the course stored with it) and is to be one history entry.
    QSqlDatabase libraryDatabase() const { return m_database.database(); }

    // Before an undo: a course being added or edited, or an edit typed while browsing, is saved
    // (or, unchanged, cancelled) as a move would; false when saving failed, and the window said why.
    bool settleForUndo();
    // After an undo or redo made anywhere: the courses read again, the one changed shown.
    void showAfterUndo(qint64 courseId);

    Recordset adoPrimaryRS;
    bool EditFlag = false;
    bool AddFlag = false;
    qint64 SavedBookmark = 0;

    // Writes a line of text onto the window's background, below the last one written.
    void printOnBackground(const QString& text);
    QStringList printedLines() const { return m_printedLines; }

    Toolbar* Toolbar1 = nullptr;
    QLabel* imgCourse = nullptr;
    QLabel* Picture1 = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdPerformance = nullptr;
    QPushButton* cmdDisplayPrf = nullptr;
    QPushButton* cmdAdd_Modify = nullptr;
    QPushButton* cmdJudgeFields = nullptr;
    QPushButton* cmdHideJudgesData = nullptr;
    QPushButton* cmdRefreshData = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdEdit = nullptr;
    QFrame* shpUpdate = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdCrun = nullptr;
    QPushButton* cmdPasteImage = nullptr;
    QPushButton* cmdAccept = nullptr;
    QPushButton* cmdSheet = nullptr; // beyond the first commands: the course sheet
    // Beyond the first commands: the particulars read off the course's map, proposed in its boxes.
    QLabel* lblParticulars = nullptr;
    QPushButton* cmdStopReading = nullptr;
    ParticularsProposals* proposals() const { return m_proposals; }

protected:
    void onLoad() override;
    void onUnload() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A picture or PDF file dropped on the window opens as Load opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildFieldBoxes();
    // "Accept Paste": the course design program's drawing, copied as a picture or as its file.
    void acceptPaste();
    void buildCommands();
    void connectCommands();
    void openRecords();
    void showJudgesData(bool shown);
    void showPicture();
    // The picture, the window's size and cmdCrun. A picture decoded ahead, or a small one unless
    // quickly, is shown whole at once; any other shows its thumbnail until the full picture comes
    // (asked at once, or when the key held is let go).
    void showCourse(bool quickly);
    // The requested course's thumbnail from the cache, or none until it is made.
    void showThumbnail();
    void onThumbnailReady(const QString& path, const QImage& thumbnail);
    // The moves stopped: the current course's picture in full.
    void settlePicture();
    // Drops the picture asked for: a move, or a picture put in from elsewhere, makes it stale.
    void forgetPictureRequest();
    void onPictureDecoded(quint64 tag, const QImage& picture);

    // The file shown for a course's ImagePath and the sizes it is shown and decoded at.
    struct CoursePicture
    {
        QString path;
        QSize naturalSize;
        QSize shownSize;
        QSize decodeSize;
        // Small enough to decode on the window's thread without holding up a move.
        bool decodesAtOnce = false;
        bool isReadable() const { return !shownSize.isEmpty(); }
    };
    CoursePicture pictureFor(const QString& imagePath) const;
    static QSize shownSize(const QSize& naturalSize);
    // imgCourse's picture as read, and the size the picture has of its own.
    void setPicture(const QImage& picture, const QSize& naturalSize);
    void preloadPicture(const QString& imagePath);
    // Starts decoding the neighbouring courses' pictures; drops all others.
    void lookAheadAround(const QString& shownPath);
    void showStatus();
    // RecordCount from the courses read so far.
    void storeRecordCount();
    // Reads the next few courses of the query; again later while any are left.
    void readOn();
    void showFailure(const AppError& error);
    // A course's edit or addition that could not be saved; one refused only because another
    // program holds the library stays in the window, to be saved by Update.
    void showSaveFailure(const AppError& error);
    // Moves and shows the picture; a move that could not write the row's edit says why.
    void moveAndShow(void (Recordset::*move)());

    void onFirst() override;
    void onPrevious() override;
    void onNext() override;
    void onLast() override;
    bool isAddingOrEditing() const override { return EditFlag || AddFlag; }
    void onAdd();
    void onEdit();
    void onUpdate();
    void onCancel();
    void onDelete();
    void onRefresh();
    void onRefreshData();
    // Undoes the window's latest change (or redoes its oldest undone one), settling a pending
    // edit first as a move does, and shows the course it changed.
    void onUndo();
    void onRedo();
    void undoOrRedo(bool redo);
    // Each write of a course goes into the library with its history entry.
    void writeWithHistory(const Recordset::Write& write, const std::function<void()>& doWrite);
    void onPerformance();
    void onShowPerformance();
    void onCrun();
    void onExportCsv();
    // Opens the course's picture in the Course Map window.
    void openCourseMap();
    // Reads the current course's particulars off its map, to propose them in its empty boxes.
    void readParticulars();
    // The proposals came: Update and Cancel are offered to settle them.
    void onProposed();
    // Esc while particulars are read or proposed: the reading stops and its proposals go; an edit
    // begun only to offer them ends where it is.
    void leaveProposals();

    FieldBinder m_binder;
    PictureLookAhead m_lookAhead;
    // Pictures that would hold up a move are decoded off this thread, the course's thumbnail shown
    // meanwhile: once a key held down is let go or the moves pause, at once otherwise. Each is
    // tagged with its request and shown only while that request is the course's last; any move
    // makes a new request.
    PictureInBackground m_fullPictures{PictureInBackground::Detail::Full};
    // Thumbnails missing from the desktop's cache are made here, on the way.
    ThumbnailPool m_thumbnails{thumbnailSize};
    QTimer m_movesPaused;
    QTimer m_readingOn; // reads the query's courses after the first
    bool m_countingLoad = false; // RecordCount follows the reading of the query Load opened
    struct PictureRequest
    {
        quint64 tag = 0; // 0: none pending
        qint64 bookmark = 0;
        QString path;
        QSize naturalSize;
        QSize decodeSize;
        bool fullAsked = false;
    };
    PictureRequest m_pictureRequest;
    quint64 m_lastPictureTag = 0;
    bool m_fullPictureShown = false;
    bool m_thumbnailShown = false;
    bool m_keyRepeating = false; // the key being handled is one the keyboard repeats
    QSize m_pictureSize; // imgCourse's picture at its own size
    QVector<QWidget*> txtFields;
    QVector<QWidget*> m_judgesData;
    QStringList m_printedLines;
    // Why the row being written is written, for its history entry ("saved by Update").
    QString m_writeReason;
    ParticularsProposals* m_proposals = nullptr;
    bool m_editingForProposals = false; // Edit was pressed to offer proposals, not by the handler
    // Why the last query gave no record set (0 when it gave one), as a number and in words.
    long m_openFailure = 0;
    QString m_openFailureText;
};
