/*
 * Drives the courses window's Paste Image button through the clipboard and the file-dialog answers
 * queued in Prompts, then checks what lands on disk, in the Courses table and on screen. Each test
 * starts from init, which makes a fresh test folder, writes one course named a.jpg straight into
 * the database, empties the clipboard and shows the window; cleanup drops the folder. A test
 * queues a file name with Prompts::setNextFileName before clicking, and with no name queued the
 * save dialog counts as cancelled. Results are read back through the window's fields by index, its
 * AddFlag and recordset, and the messages and dialogs Prompts recorded.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CourseSql.h"
#include "courses/CoursesWindow.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/ScratchImages.h"
#include "support/DatabaseFile.h"
#include "support/WindowTestFolder.h"

#include <QClipboard>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QApplication>
#include <QtTest>

class TestClipboardPaste : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    // Set in each init to the window WindowRegistry shows.
    CoursesWindow* m_window = nullptr;

    // A 1000 by 500 white picture with one black pixel, so its 2:1 shape can still be checked
    // after it is saved, scaled or sized.
    static QImage wideMap()
    {
        QImage map(1000, 500, QImage::Format_RGB32);
        map.fill(Qt::white);
        map.setPixelColor(10, 10, Qt::black);
        return map;
    }

    // Counts rows through a CourseDatabase connection of its own, so it sees only what has been
    // written to the file, not the window's pending edits.
    int coursesInFile() const
    {
        CourseDatabase database;
        database.open();
        QSqlQuery count(database.database());
        count.exec(QStringLiteral("select count(*) from Courses"));
        count.next();
        return count.value(0).toInt();
    }

    // The exact text shown when Paste finds no image on the clipboard.
    static QString pasteMessage()
    {
        return QStringLiteral("No Image in Clipboard - Copy Image to Clipboard before pressing Paste button");
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<WindowTestFolder>();
        {
            // Kept in its own scope so this connection is closed before the window opens the
            // database; the row inserted here is the window's single course, a.jpg.
            CourseDatabase database;
            database.open();
            QSqlQuery(database.database()).exec(QStringLiteral("insert into Courses (Filename) values ('a.jpg')"));
        }
        // Cleared so that a test sees an empty clipboard unless it sets an image itself.
        QGuiApplication::clipboard()->clear();
        m_window = WindowRegistry::instance().show<CoursesWindow>();
    }

    void cleanup() { m_folder.reset(); }

    // With nothing on the clipboard, Paste shows one message and leaves add mode, and the window
    // is back on its one course with that course's picture; ImageSource is left as Clipboard.
    void emptyClipboardCancelsTheNewCourse()
    {
        m_window->cmdPasteImage->click();
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QCOMPARE(Prompts::shownMessages().constFirst().text, pasteMessage());
        QVERIFY(!m_window->AddFlag);
        // Still only the seeded row, so the row Paste started has been dropped.
        QCOMPARE(m_window->adoPrimaryRS.recordCount(), 1);
        QCOMPARE(m_window->fieldText(5), QStringLiteral("a.jpg"));
        QVERIFY(m_window->imgCourse->isVisible()); // the current course's picture again
        QCOMPARE(shared.ImageSource, ImageSourceCode::Clipboard);
    }

    // The queued name has no extension and gets .jpg; the image is written as a full-size JPEG,
    // its path goes into fields 6 and 7 and its bare name into field 5, and the clipboard is
    // emptied.
    void pasteStoresThePictureAsANewCourse()
    {
        QGuiApplication::clipboard()->setImage(wideMap());
        Prompts::setNextFileName(m_folder->filePath(QStringLiteral("pasted map")));
        m_window->cmdPasteImage->click();

        // The save dialog starts in the test folder and proposes a *.jpg pattern as the name.
        const Prompts::FileDialog dialog = Prompts::shownFileDialogs().constFirst();
        QCOMPARE(dialog.title, QStringLiteral("Save Image File"));
        QCOMPARE(dialog.folder, m_folder->path());
        QCOMPARE(dialog.proposedName, m_folder->path() + QStringLiteral("/*.jpg"));

        const QString saved = m_folder->filePath(QStringLiteral("pasted map.jpg")); // the default extension
        QCOMPARE(QImageReader(saved).format(), QByteArray("jpeg"));
        QCOMPARE(QImageReader(saved).size(), QSize(1000, 500));
        QCOMPARE(m_window->fieldText(7), saved);
        QCOMPARE(m_window->fieldText(6), saved);
        QCOMPARE(m_window->fieldText(5), QStringLiteral("pasted map.jpg"));
        QVERIFY(m_window->AddFlag); // waiting for the particulars and Update
        QVERIFY(m_window->imgCourse->isVisible());
        // Sized from the image: 1000 by 500 pixels give twips(10000) by twips(5000).
        QCOMPARE(m_window->imgCourse->size(), QSize(twips(10000), twips(5000)));
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        QVERIFY(Prompts::shownMessages().isEmpty());

        // Typing into field 3 and pressing Update writes the waiting course, so the file then
        // holds two rows.
        QTest::keyClicks(m_window->fieldBox(3), QStringLiteral("Jumpers"));
        m_window->cmdUpdate->click();
        QCOMPARE(coursesInFile(), 2);
        QCOMPARE(m_window->fieldText(5), QStringLiteral("pasted map.jpg"));
        QCOMPARE(m_window->fieldText(3), QStringLiteral("Jumpers"));
    }

    // When the save dialog is cancelled, the course stays in add mode with no picture, the
    // clipboard keeps its image, and only blank.jpg is in the folder; Cancel then drops the new
    // row.
    void cancelledSaveKeepsTheCourseWaiting()
    {
        QGuiApplication::clipboard()->setImage(wideMap());
        m_window->cmdPasteImage->click(); // no name queued: the dialog is cancelled
        QVERIFY(m_window->AddFlag);
        QVERIFY(!m_window->imgCourse->isVisible());
        QVERIFY(!QGuiApplication::clipboard()->image().isNull());
        QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("*.jpg")}), QStringList{"blank.jpg"});
        m_window->cmdCancel->click();
        QCOMPARE(coursesInFile(), 1);
    }

    // Saving over an existing file asks only the dialog's replace question, shows no message, and
    // overwrites the file with the pasted image.
    void pasteReplacesAnExistingFile()
    {
        const QString existing = m_folder->filePath(QStringLiteral("old.jpg"));
        QImage(200, 200, QImage::Format_RGB32).save(existing);
        const QByteArray oldBytes = m_folder->readFile(QStringLiteral("old.jpg"));
        QGuiApplication::clipboard()->setImage(wideMap());
        Prompts::setNextFileName(existing);
        m_window->cmdPasteImage->click();
        QVERIFY(Prompts::shownFileDialogs().constLast().askedToReplace); // the one question
        QVERIFY(Prompts::shownMessages().isEmpty());
        QCOMPARE(QImageReader(existing).size(), QSize(1000, 500));
        QCOMPARE(m_window->fieldText(7), existing);

        // Stored, then undone: the course goes, and then the picture it replaced comes back whole.
        const QByteArray pasted = m_folder->readFile(QStringLiteral("old.jpg"));
        // After Update, the first Ctrl+Z undoes the add and the second restores old.jpg's earlier
        // bytes; Ctrl+Shift+Z then redoes the replace.
        m_window->cmdUpdate->click();
        // The keys go to field 0, so the window is made active and that field is focused first.
        QApplication::setActiveWindow(m_window);
        m_window->fieldBox(0)->setFocus();
        QTest::keyClick(m_window->fieldBox(0), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_window->lblStatus->text(), QStringLiteral("Undone: Added old (saved by Update)"));
        QTest::keyClick(m_window->fieldBox(0), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_window->lblStatus->text(), QStringLiteral("Undone: Picture old.jpg replaced"));
        QCOMPARE(m_folder->readFile(QStringLiteral("old.jpg")), oldBytes);
        QTest::keyClick(m_window->fieldBox(0), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_folder->readFile(QStringLiteral("old.jpg")), pasted);
    }

    // Two names are queued. The first would become blank.jpg and is refused with one message while
    // blank.jpg stays unchanged, so the dialog opens again and takes the second name.
    void pastingAsTheFallbackPictureIsRefused()
    {
        const QByteArray blank = m_folder->readFile(QStringLiteral("blank.jpg"));
        QGuiApplication::clipboard()->setImage(wideMap());
        Prompts::setNextFileName(m_folder->filePath(QStringLiteral("blank")));
        Prompts::setNextFileName(m_folder->filePath(QStringLiteral("pasted map")));
        m_window->cmdPasteImage->click();

        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::shownMessages().constFirst().text.startsWith(QStringLiteral("blank.jpg is the picture")),
                 qPrintable(Prompts::shownMessages().constFirst().text));
        QCOMPARE(Prompts::shownFileDialogs().size(), 2);
        QCOMPARE(m_folder->readFile(QStringLiteral("blank.jpg")), blank);
        QCOMPARE(m_window->fieldText(7), m_folder->filePath(QStringLiteral("pasted map.jpg")));
        QVERIFY(m_window->AddFlag);
    }

    // A path inside a folder that does not exist cannot be written, so Paste reports that no
    // course was added and leaves add mode, and the table keeps one row.
    void pictureThatCannotBeWrittenAddsNoCourse()
    {
        QGuiApplication::clipboard()->setImage(wideMap());
        Prompts::setNextFileName(m_folder->filePath(QStringLiteral("no such folder/map.jpg")));
        m_window->cmdPasteImage->click();
        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY(Prompts::shownMessages().constFirst().text.contains(QStringLiteral("no course was added")));
        QVERIFY(!m_window->AddFlag);
        QCOMPARE(m_window->adoPrimaryRS.recordCount(), 1);
        QVERIFY(!QGuiApplication::clipboard()->image().isNull()); // still there for another try
        QCOMPARE(coursesInFile(), 1);
    }

    // Add cannot start a row when the course on show cannot be written first: Paste then stops,
    // and the course on show keeps its own file name and picture.
    void pasteWithoutANewRowTouchesNoCourse()
    {
        // The trigger makes every update of Courses fail, so writing the typed change to the
        // current course fails before a new row can start.
        QVERIFY(runInFile(QStringLiteral("create trigger refuse before update on Courses "
                                         "begin select raise(abort, 'database is locked'); end")));
        QTest::keyClicks(m_window->fieldBox(3), QStringLiteral("Jumpers")); // not yet written
        QGuiApplication::clipboard()->setImage(wideMap());
        const QString chosen = m_folder->filePath(QStringLiteral("pasted.jpg"));
        Prompts::setNextFileName(chosen);
        m_window->cmdPasteImage->click();

        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::shownMessages().constFirst().text.contains(QStringLiteral("database is locked")),
                 qPrintable(Prompts::shownMessages().constFirst().text));
        // Stopped before the save dialog, so the queued name is never used and no file appears.
        QVERIFY(Prompts::shownFileDialogs().isEmpty());
        QVERIFY(!m_window->AddFlag);
        QVERIFY(m_window->imgCourse->isVisible());
        QCOMPARE(m_window->fieldText(5), QStringLiteral("a.jpg"));
        QVERIFY(m_window->fieldText(7).isEmpty());
        QVERIFY(!QFileInfo::exists(chosen));
        QVERIFY(!QGuiApplication::clipboard()->image().isNull());

        // With the trigger gone, Refresh rereads the file: the seeded row still has a.jpg and no
        // ImagePath.
        QVERIFY(runInFile(QStringLiteral("drop trigger refuse")));
        m_window->cmdRefresh->click();
        QCOMPARE(rowsInFile(QStringLiteral("select Filename, ImagePath from Courses")),
                 (QList<QStringList>{{QStringLiteral("a.jpg"), QString()}}));
    }

    // Runs once with the drawing on the clipboard and once with the clipboard empty.
    void acceptPasteSendsTheDrawingToTheLoadImageWindow_data()
    {
        QTest::addColumn<bool>("copied");
        QTest::newRow("drawing copied") << true;
        QTest::newRow("clipboard empty") << false;
    }
    // With ImageSource set to CourseDesign, Accept opens the Load Image window with the clipboard
    // drawing as its work image. It writes the unedited scratch file only when there was a
    // drawing, and leaves Accept hidden and disabled.
    void acceptPasteSendsTheDrawingToTheLoadImageWindow()
    {
        QFETCH(bool, copied);
        // A scratch file left from an earlier capture never reaches the window.
        m_folder->writeFile(QStringLiteral("SaveImage.jpg"), "left over");
        if (copied)
            QGuiApplication::clipboard()->setImage(wideMap());
        shared.ImageSource = ImageSourceCode::CourseDesign;
        m_window->cmdAccept->show();
        m_window->cmdAccept->click();

        auto* load = WindowRegistry::instance().find<LoadImageWindow>();
        QVERIFY(load && load->isVisible());
        QCOMPARE(load->WorkImage.isNull(), !copied);
        if (copied)
            QCOMPARE(load->WorkImage.width() * 500, load->WorkImage.height() * 1000); // the drawing, scaled
        // The scratch file exists only in the copied case, so the planted left-over file was
        // replaced or removed.
        QCOMPARE(QFile::exists(scratchImagePath(ScratchImage::Unedited)), copied);
        QVERIFY(!m_window->cmdAccept->isVisible() && !m_window->cmdAccept->isEnabled());
    }
};

// QTEST_MAIN makes a full QApplication, which the widgets and the clipboard need.
QTEST_MAIN(TestClipboardPaste)
#include "TestClipboardPaste.moc"
