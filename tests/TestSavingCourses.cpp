/*
 * Drives the whole path of adding a course from a picture. The Courses window's toolbar Load opens
 * a LoadImageWindow on a chosen file. Mouse drags select or crop the picture, and Save Store or
 * Save Multiple writes it into the image folder and adds a row to the Courses table. Prompts
 * supplies the names that file dialogs return and records every dialog and message, so each test
 * queues its answer before the click that opens a dialog. init gives each test a fresh folder with
 * two seeded courses. Checks read the table and the written files back and look at shared state
 * and window visibility.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "imaging/FullResolution.h"
#include "imaging/ImageEntryWindow.h"
#include "imaging/LoadImageWindow.h"
#include "imaging/PictureFit.h"
#include "imaging/ScratchImages.h"
#include "support/DatabaseFile.h"
#include "support/OtherProgram.h"
#include "support/ShownMessages.h"
#include "support/WindowTestFolder.h"

#include <QAction>
#include <QClipboard>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// The save dialog's filter as label and pattern pairs joined by '|'; its order gives the type
// indexes 1 (JPEG) to 5 (TIFF) that the tests pass as fileType.
const QString fileTypes = QStringLiteral("JPEG File (*.jpg)|*.jpg|BMP File (*.bmp)|*.bmp|GIF File (*.gif)|*.gif|"
                                         "PNG File (*.png)|*.png|TIFF File (*.tif)|*.tif");

// A missing file gives a marker rather than empty bytes, so comparing two missing files still
// shows something.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// One list per course in insertion order (Filename, FilePath, ImagePath); the two seeded courses
// always come first.
QList<QStringList> coursesInFile()
{
    return rowsInFile(QStringLiteral("select Filename, FilePath, ImagePath from Courses order by rowid"));
}

// A course map: white page, lines and coloured numbers.
QImage courseMap(int width, int height)
{
    QImage map(width, height, QImage::Format_RGB32);
    map.fill(Qt::white);
    QPainter painter(&map);
    painter.setPen(QPen(Qt::black, 3));
    // Eleven slanted lines; with a width of 1600 the first runs from x 133 (1600/12) to x 1486
    // (1600 - 1600/14).
    for (int i = 1; i < 12; ++i)
        painter.drawLine(i * width / 12, height / 10, width - i * width / 14, height - height / 10);
    QFont font;
    font.setPixelSize(height / 12);
    painter.setFont(font);
    painter.setPen(Qt::red);
    for (int number = 1; number <= 9; ++number)
        painter.drawText(number * width / 11, (number % 3 + 1) * height / 4, QString::number(number));
    return map;
}

// The format a file holds by its content and its size.
QPair<QByteArray, QSize> pictureFileAt(const QString& path)
{
    QImageReader reader(path);
    // The format is read from the bytes, not the extension, so a ".map" file holding BMP data
    // reads as "bmp".
    reader.setDecideFormatFromContent(true);
    return {reader.format(), reader.size()};
}

LoadImageWindow* loadImageWindow()
{
    // Null when no LoadImageWindow is registered, which lets tests tell a window that stayed from
    // one that closed.
    return WindowRegistry::instance().find<LoadImageWindow>();
}

}

class TestSavingCourses : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowTestFolder> m_folder;
    QString m_images;
    CoursesWindow* m_courses = nullptr;

    // The database object goes out of scope before the Courses window is shown and opens the
    // library itself.
    void openCourses()
    {
        {
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            // Two courses with an empty image path; every test counts from these, so a count of 2
            // means nothing was added.
            if (!insert.exec(QStringLiteral("insert into Courses (Filename, ImagePath) values "
                                            "('Agility A.jpg', ''), ('Gamblers.jpg', '')")))
                qFatal("cannot make the library");
        }
        m_courses = WindowRegistry::instance().show<CoursesWindow>();
    }

    // The toolbar's "Load" with the file chosen in its dialog.
    LoadImageWindow* loadFromToolbar(const QString& path)
    {
        // The answer has to be queued before the click, because the click opens the file dialog.
        Prompts::setNextFileName(path);
        QAction* load = m_courses->Toolbar1->button(QStringLiteral("Load"));
        QTest::mouseClick(m_courses->Toolbar1->widgetForAction(load), Qt::LeftButton);
        return loadImageWindow();
    }

    QString writeMap(const QString& name, int width = 1600, int height = 1200)
    {
        // Maps go under "maps", apart from the image folder, so savedPictures never counts the
        // source files.
        const QString path = m_folder->filePath(QStringLiteral("maps/") + name);
        QDir().mkpath(QFileInfo(path).path());
        // Always written as JPEG, whatever extension the name has.
        if (!courseMap(width, height).save(path, "JPEG"))
            qFatal("cannot write the map");
        return path;
    }

    static void save(LoadImageWindow* window, const QString& path, int fileType)
    {
        // fileType is the dialog's 1-based type index in the order of fileTypes.
        Prompts::setNextFileName(path, fileType);
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
    }

    // Files in the image folder other than the scratch files.
    QStringList savedPictures() const
    {
        // Hidden files are listed too, so a leftover hidden file would make the comparisons fail.
        QStringList names = QDir(m_images).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("SaveImage.jpg"));
        names.removeAll(QStringLiteral("SaveImage2.jpg"));
        return names;
    }

    static void dragOver(QWidget* picture, const QPoint& from, const QPoint& to)
    {
        // Press, move and release draw a selection rectangle between the two points, in the
        // picture widget's coordinates.
        QTest::mousePress(picture, Qt::LeftButton, {}, from);
        QTest::mouseMove(picture, to);
        QTest::mouseRelease(picture, Qt::LeftButton, {}, to);
    }

private Q_SLOTS:
    void init()
    {
        // A new folder for each test; cleanup resets it.
        m_folder = std::make_unique<WindowTestFolder>();
        m_images = m_folder->filePath(QStringLiteral("images"));
        QDir().mkpath(m_images);
        shared.ImagePath = m_images;
        shared.ScaleDivisor = 20; // as start-up sets it
        openCourses();
    }

    void cleanup()
    {
        m_courses = nullptr;
        m_folder.reset();
        // Cleared so the image put on the clipboard by aCourseDesignKeepsItsDesignFile cannot
        // reach a later test.
        QGuiApplication::clipboard()->clear();
    }

    // From the toolbar's "Load" to the course in the database file, in each file type.
    void saveFromAnImageFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("JPEG") << "Jumpers 3.jpg" << 1 << QByteArray("jpeg");
        QTest::newRow("BMP") << "Jumpers 3.bmp" << 2 << QByteArray("bmp");
        QTest::newRow("GIF") << "Jumpers 3.gif" << 3 << QByteArray("gif");
        QTest::newRow("PNG") << "Jumpers 3.png" << 4 << QByteArray("png");
        QTest::newRow("TIFF") << "Jumpers 3.tif" << 5 << QByteArray("tiff");
        // An index outside 1 to 5 saves as TIFF.
        QTest::newRow("another type index is TIFF") << "Jumpers 3.tif" << 9 << QByteArray("tiff");
        // The name stays without a suffix, and the content takes the chosen type's format (4,
        // PNG).
        QTest::newRow("a name without extension is saved as typed") << "Jumpers 3" << 4 << QByteArray("png");
        // A picture extension in the name wins over the chosen type.
        QTest::newRow("a picture extension decides over the type") << "Jumpers 3.gif" << 1 << QByteArray("gif");
        // The extension is recognised in capitals and in its four-letter spelling.
        QTest::newRow("in capitals too") << "JUMPERS 3.TIFF" << 4 << QByteArray("tiff");
        // Only the last extension counts, and ".jpeg" counts as JPEG.
        QTest::newRow(".jpeg is JPEG") << "Jumpers 3.v2.jpeg" << 3 << QByteArray("jpeg");
        // An extension that names no picture type is kept, and the chosen type (2, BMP) decides
        // the content.
        QTest::newRow("another extension keeps the type") << "Jumpers 3.map" << 2 << QByteArray("bmp");
    }
    void saveFromAnImageFile()
    {
        QFETCH(QString, name);
        QFETCH(int, fileType);
        QFETCH(QByteArray, format);
        const QString source = writeMap(QStringLiteral("Jumpers scan.jpg"));
        LoadImageWindow* window = loadFromToolbar(source);
        QVERIFY(window && window->isVisible());
        // Load hides the Courses window while the picture is being edited.
        QVERIFY(!m_courses->isVisible());
        dragOver(window->Picture1, QPoint(100, 50), QPoint(600, 450));
        QTest::mouseClick(window->btnCrop, Qt::LeftButton);
        // The 1600 by 1200 map shows as 702 by 526 in the work image; the drag from (100,50) to
        // (600,450) crops it to 500 by 400, the size checked in the saved file.
        QCOMPARE(window->WorkImage.width(), 500);

        const QString saved = m_images + QLatin1Char('/') + name;
        save(window, saved, fileType);

        const Prompts::FileDialog dialog = Prompts::shownFileDialogs().constLast();
        QCOMPARE(dialog.title, QStringLiteral("Save Image File"));
        QCOMPARE(dialog.folder, m_images);
        QCOMPARE(dialog.filter, fileTypes);
        // The dialog proposes the loaded file's name inside the image folder, not the name given
        // afterwards.
        QCOMPARE(dialog.proposedName, m_images + QStringLiteral("/Jumpers scan.jpg"));
        // No default suffix is set, so a name typed without an extension is saved exactly as
        // typed.
        QVERIFY(dialog.defaultSuffix.isEmpty());
        QCOMPARE(pictureFileAt(saved), qMakePair(format, QSize(500, 400)));
        QCOMPARE(savedPictures(), QStringList{name});

        const QList<QStringList> rows = coursesInFile();
        QCOMPARE(rows.size(), 3);
        // The new course's row holds the name, with the saved path as both its FilePath and its
        // ImagePath.
        QCOMPARE(rows.constLast(), (QStringList{name, saved, saved}));
        QCOMPARE(shared.PendingImagePath, saved);
        QCOMPARE(shared.PendingFilename, name);
        QCOMPARE(shared.PendingFilePath, saved);

        // Back in the Courses window, on the new course, its picture fitted; the editing is over.
        QVERIFY(m_courses->isVisible());
        QVERIFY(!m_courses->AddFlag);
        QCOMPARE(m_courses->fieldText(7), saved);
        QCOMPARE(m_courses->fieldText(5), name);
        const QSizeF fitted = fitCourseImage(QSizeF(500, 400));
        // The picture box gets the 500 by 400 picture fitted, then each side converted to twips.
        QCOMPARE(m_courses->imgCourse->size(), QSize(twips(fitted.width()), twips(fitted.height())));
        QVERIFY(!m_courses->cmdAccept->isVisible());
        // After the save, the load form and the paste form are both unloaded.
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmLoadForm")));
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmLoadPaste")));
        QVERIFY(messageTexts().isEmpty());
    }

    // Nothing is saved and the window stays as it was, picture and selection too.
    void cancellingTheSave_data()
    {
        QTest::addColumn<QString>("pendingFilename");
        QTest::addColumn<QString>("answer"); // "-": the dialog is cancelled
        QTest::addColumn<QString>("proposed");
        QTest::newRow("dialog cancelled") << "Jumpers.jpg" << "-" << "/Jumpers.jpg";
        // The null answer stands for the dialog returning no name.
        QTest::newRow("empty name") << "Jumpers.jpg" << "" << "/Jumpers.jpg";
        // The answer is the image folder with a trailing slash, which names no file.
        QTest::newRow("a folder, no file title") << "Jumpers.jpg" << "/" << "/Jumpers.jpg";
        // With no pending file name the dialog proposes "*.*", which is also stored as
        // PendingFilename; answering with it saves nothing.
        QTest::newRow("no file name proposes *.*, taken unchanged") << "" << "/*.*" << "/*.*";
    }
    void cancellingTheSave()
    {
        QFETCH(QString, pendingFilename);
        QFETCH(QString, answer);
        QFETCH(QString, proposed);
        LoadImageWindow* window = loadFromToolbar(writeMap(QStringLiteral("Jumpers.jpg")));
        shared.PendingFilename = pendingFilename;
        dragOver(window->Picture1, QPoint(100, 50), QPoint(600, 450));

        if (answer == "-")
            QTest::mouseClick(window->btnSaveStore, Qt::LeftButton);
        else
            save(window, answer.isEmpty() ? QString() : m_images + answer, 1);

        QCOMPARE(Prompts::shownFileDialogs().constLast().proposedName, m_images + proposed);
        QCOMPARE(coursesInFile().size(), 2);
        QVERIFY(savedPictures().isEmpty());
        QCOMPARE(loadImageWindow(), window);
        QVERIFY(window->isVisible());
        QVERIFY(window->Selection->isVisible());
        // 702 is the full width: the drag only selected, without cropping, and the selection stays
        // visible afterwards.
        QCOMPARE(window->WorkImage.width(), 702);
        QVERIFY(!m_courses->AddFlag);
        QVERIFY(!m_courses->isVisible());
        QVERIFY(messageTexts().isEmpty());
        if (pendingFilename.isEmpty())
            QCOMPARE(shared.PendingFilename, QStringLiteral("*.*"));
    }

    // The save dialog asks before it names a file that exists; nothing asks again.
    void savingOverAnExistingFileReplacesIt()
    {
        const QString existing = m_images + QStringLiteral("/Standard 5.png");
        // JPEG content under a .png name; reading PNG at 702 by 526 afterwards proves the file was
        // written again, not kept.
        QVERIFY(courseMap(300, 300).save(existing, "JPEG"));
        LoadImageWindow* window = loadFromToolbar(writeMap(QStringLiteral("Standard 5.jpg")));
        save(window, existing, 4);

        // The replace question belongs to the file dialog; the empty message list shows that
        // nothing asked a second time.
        QVERIFY(Prompts::shownFileDialogs().constLast().askedToReplace);
        QCOMPARE(messageTexts(), QStringList());
        QCOMPARE(pictureFileAt(existing), qMakePair(QByteArray("png"), QSize(702, 526)));
        // No backup or second copy is left in the image folder.
        QCOMPARE(savedPictures(), QStringList{QStringLiteral("Standard 5.png")}); // nothing left beside it
        QCOMPARE(coursesInFile().constLast(), (QStringList{"Standard 5.png", existing, existing}));
        QVERIFY(m_courses->isVisible());
    }

    // A course stored over another picture: Ctrl+Z in the Courses window takes the course away,
    // and a second brings back the picture it replaced, with its full-resolution copy, byte for
    // byte; Ctrl+Shift+Z twice puts both back.
    void savingOverAPictureIsUndoneWithIt()
    {
        const QString existing = m_images + QStringLiteral("/Standard 5.jpg");
        QVERIFY(courseMap(300, 300).save(existing, "JPEG"));
        // The picture's full-resolution copy must be restored together with the picture when the
        // save is undone.
        const QString fullResolution = FullResolution::pathFor(existing);
        QDir().mkpath(QFileInfo(fullResolution).path());
        QVERIFY(courseMap(900, 900).save(fullResolution, "PNG"));
        const QByteArray oldPicture = bytesOf(existing);
        const QByteArray oldFull = bytesOf(fullResolution);
        const QList<QStringList> coursesBefore = coursesInFile();

        save(loadFromToolbar(writeMap(QStringLiteral("Standard 5.jpg"))), existing, 1);
        QCOMPARE(messageTexts(), QStringList());
        QVERIFY(bytesOf(existing) != oldPicture);
        const QByteArray newPicture = bytesOf(existing);
        const QByteArray newFull = bytesOf(fullResolution);
        QCOMPARE(coursesInFile().size(), coursesBefore.size() + 1);

        // The Courses window is made active and a field takes the focus so that the shortcut
        // reaches the window.
        QApplication::setActiveWindow(m_courses);
        m_courses->fieldBox(0)->setFocus();
        // The first undo takes the added course out of the table; the picture is still the new
        // one.
        QTest::keyClick(m_courses->fieldBox(0), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(coursesInFile(), coursesBefore);
        QCOMPARE(m_courses->lblStatus->text(), QStringLiteral("Undone: Added Standard 5 (saved by Update)"));
        // The second undo puts back the old picture and its full-resolution copy, byte for byte.
        QTest::keyClick(m_courses->fieldBox(0), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(bytesOf(existing), oldPicture);
        QCOMPARE(bytesOf(fullResolution), oldFull);
        QCOMPARE(m_courses->lblStatus->text(), QStringLiteral("Undone: Picture Standard 5.jpg replaced"));

        // Two redos bring back both the new picture and the course.
        QTest::keyClick(m_courses->fieldBox(0), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(m_courses->fieldBox(0), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(coursesInFile().size(), coursesBefore.size() + 1);
        QCOMPARE(bytesOf(existing), newPicture);
        QCOMPARE(bytesOf(fullResolution), newFull);
        QCOMPARE(m_courses->fieldText(5), QStringLiteral("Standard 5.jpg"));
        QCOMPARE(messageTexts(), QStringList());
    }

    // A course picture saved as a scratch file or as "blank.jpg" would be written over or shown
    // for other courses: the name is refused and the dialog asked again. Elsewhere it is a name.
    void reservedNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name"); // in the image folder
        QTest::addColumn<bool>("refused");
        QTest::newRow("SaveImage.jpg") << "SaveImage.jpg" << true;
        QTest::newRow("SaveImage2.jpg") << "SaveImage2.jpg" << true;
        QTest::newRow("blank.jpg") << "blank.jpg" << true;
        QTest::newRow("in a folder of its own") << "Regionals/blank.jpg" << false;
    }
    void reservedNamesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        // blank.jpg exists with known bytes, so the test can show a refusal leaves it untouched.
        m_folder->writeFile(QStringLiteral("images/blank.jpg"), "the picture of courses without one");
        QDir().mkpath(m_images + QStringLiteral("/Regionals"));
        LoadImageWindow* window = loadFromToolbar(writeMap(QStringLiteral("Jumpers.jpg")));
        const QString reserved = m_images + QLatin1Char('/') + name;
        QFile old(reserved);
        const QByteArray before = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
        old.close();
        const QString other = m_images + QStringLiteral("/Jumpers 4.jpg");
        // Two answers are queued: the reserved name first, then other, which only a second dialog
        // after a refusal receives.
        Prompts::setNextFileName(reserved, 1);
        save(window, other, 1);

        // When the name is accepted the first answer is saved, and the queued other is never asked
        // for.
        const QString saved = refused ? other : reserved;
        QCOMPARE(coursesInFile().size(), 3);
        QCOMPARE(coursesInFile().constLast(), (QStringList{QFileInfo(saved).fileName(), saved, saved}));
        QCOMPARE(pictureFileAt(saved).first, QByteArray("jpeg"));
        int saveDialogs = 0;
        for (const Prompts::FileDialog& dialog : Prompts::shownFileDialogs())
            saveDialogs += dialog.title == QLatin1String("Save Image File");
        QCOMPARE(saveDialogs, refused ? 2 : 1);
        const QStringList messages = messageTexts();
        QCOMPARE(messages.size(), refused ? 1 : 0);
        if (refused) {
            // The refusal names the file and asks for another name.
            QVERIFY2(messages.constFirst().contains(name) && messages.constFirst().contains(QStringLiteral("another name")),
                     qPrintable(messages.constFirst()));
            QFile kept(reserved);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), before);
        }
    }

    // When the picture cannot be written at all, no course names it, and the user can try again.
    void aPictureThatCannotBeWrittenAddsNoCourse()
    {
        LoadImageWindow* window = loadFromToolbar(writeMap(QStringLiteral("Snooker.jpg")));
        // The "gone" folder does not exist, so the picture cannot be written.
        const QString nowhere = m_images + QStringLiteral("/gone/Snooker.jpg");
        save(window, nowhere, 1);

        const QStringList messages = messageTexts();
        QCOMPARE(messages.size(), 2);
        // Two messages: the failed write, whose text ends with "Replace File", then the Courses
        // window saying the course was not added.
        QVERIFY2(messages.at(0).endsWith(QStringLiteral("does not exist. Replace File")), qPrintable(messages.at(0)));
        QVERIFY2(messages.at(1).contains(QStringLiteral("does not exist"))
                     && messages.at(1).endsWith(QStringLiteral("The course was not added.")),
                 qPrintable(messages.at(1)));
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(coursesInFile().size(), 2);
        QVERIFY(!m_courses->AddFlag);
        // The window's record set also stays at two rows, with no half-added course.
        QCOMPARE(m_courses->adoPrimaryRS.recordCount(), 2);
        QCOMPARE(loadImageWindow(), window);
        QVERIFY(window->isVisible());

        const QString somewhere = m_images + QStringLiteral("/Snooker.jpg");
        // The same window saves again, this time into a folder that exists, and the course is
        // added.
        save(window, somewhere, 1);
        QCOMPARE(coursesInFile().constLast(), (QStringList{"Snooker.jpg", somewhere, somewhere}));
    }

    // While another program reads the library the new course cannot be stored: the Courses window
    // says why and waits with the course being added, its picture written, and its Update stores
    // the course once the other program lets go.
    void aCourseThatCannotBeStoredYetWaitsForUpdate()
    {
        LoadImageWindow* window = loadFromToolbar(writeMap(QStringLiteral("Standard 7.jpg")));
        const QString saved = m_images + QStringLiteral("/Standard 7.jpg");
        // While the reader holds the library, storing the course fails but writing the picture
        // does not.
        OtherReader reader;
        QVERIFY(reader.start());
        save(window, saved, 1);

        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().constFirst().contains(QStringLiteral("locked")), qPrintable(messageTexts().constFirst()));
        QCOMPARE(pictureFileAt(saved).first, QByteArray("jpeg"));
        // AddFlag set and Update shown: the course waits in the window, not yet stored.
        QVERIFY(m_courses->isVisible() && m_courses->AddFlag && m_courses->cmdUpdate->isVisible());
        QCOMPARE(m_courses->fieldText(5), QStringLiteral("Standard 7.jpg"));
        QVERIFY(reader.letGo());

        QTest::mouseClick(m_courses->cmdUpdate, Qt::LeftButton);
        // Update stores the course without adding a message to the one already shown.
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY(!m_courses->AddFlag);
        QCOMPARE(coursesInFile(), (QList<QStringList>{{"Agility A.jpg", "", ""},
                                                      {"Gamblers.jpg", "", ""},
                                                      {"Standard 7.jpg", saved, saved}}));
    }

    // Spaces, quotes and letters beyond ASCII, both in the opened file's name and the saved one.
    void oddFileNamesRoundTrip()
    {
        // An apostrophe, double quotes, letters beyond ASCII, an en dash, '#' and '½' in one name.
        const QString odd = QStringLiteral("Ærø's \"Grand\" Prix – Jumpers #2 ½.jpg");
        const QString source = writeMap(odd);
        LoadImageWindow* window = loadFromToolbar(source);
        QVERIFY(window->WorkImage.width() > 0);
        QCOMPARE(Prompts::shownFileDialogs().size(), 1);
        // No answer is queued, so this dialog is cancelled; it only records its proposal, the
        // loaded file's name unchanged.
        QTest::mouseClick(window->btnSaveStore, Qt::LeftButton); // cancelled: shows the proposal
        QCOMPARE(Prompts::shownFileDialogs().constLast().proposedName, m_images + QLatin1Char('/') + odd);

        // The same name with " (bis)" and a .png extension, saved as type 4.
        const QString saved = m_images + QStringLiteral("/Ærø's \"Grand\" Prix – Jumpers #2 ½ (bis).png");
        save(window, saved, 4);
        QCOMPARE(pictureFileAt(saved).first, QByteArray("png"));
        QCOMPARE(coursesInFile().constLast(),
                 (QStringList{QStringLiteral("Ærø's \"Grand\" Prix – Jumpers #2 ½ (bis).png"), saved, saved}));
        QCOMPARE(m_courses->fieldText(7), saved);
        QVERIFY(!m_courses->imgCourse->pixmap().isNull());
        QVERIFY(messageTexts().isEmpty());
    }

    // A course design keeps its design file as the course's file; the picture is only its map.
    void aCourseDesignKeepsItsDesignFile()
    {
        // Accept is shown and enabled as for a design waiting to be added; after the save it must
        // be hidden.
        m_courses->cmdAccept->setEnabled(true);
        m_courses->cmdAccept->show();
        // A course design with its design file and image path pending; its picture comes from the
        // clipboard through ImageEntryWindow.
        shared.ImageSource = ImageSourceCode::CourseDesign;
        shared.PendingFilename = QStringLiteral("Standard 12.crs");
        shared.PendingFilePath = QStringLiteral("/home/handler/designs/Standard 12.crs");
        shared.PendingImagePath = QStringLiteral("/home/handler/designs/Standard 12.jpg");
        QGuiApplication::clipboard()->setImage(courseMap(800, 600));
        // With an image on the clipboard this leads to a LoadImageWindow holding it, and the
        // Courses window stays visible.
        WindowRegistry::instance().show<ImageEntryWindow>();
        LoadImageWindow* window = loadImageWindow();
        QVERIFY(window && !window->WorkImage.isNull());
        QVERIFY(m_courses->isVisible());

        const QString saved = m_images + QStringLiteral("/Standard 12.jpg");
        save(window, saved, 1);
        // The proposal is the design file's .crs name, placed in the image folder.
        QCOMPARE(Prompts::shownFileDialogs().constLast().proposedName, m_images + QStringLiteral("/Standard 12.crs"));
        QCOMPARE(pictureFileAt(saved), qMakePair(QByteArray("jpeg"), QSize(702, 526)));
        // Filename and FilePath stay the design file; only ImagePath is the saved picture.
        QCOMPARE(coursesInFile().constLast(),
                 (QStringList{"Standard 12.crs", "/home/handler/designs/Standard 12.crs", saved}));
        QVERIFY(!m_courses->cmdAccept->isVisible());
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmLoadPaste")));
    }

    // One course after another from a scanned page: each save stores the part selected and opens
    // the whole page again, proposing the name saved last.
    void saveMultipleReopensTheWholePage()
    {
        // Hidden, as it is while a scanned page is being cut up.
        m_courses->hide();
        // A scanned page comes from the unedited scratch image, here 1200 by 1700.
        QVERIFY(courseMap(1200, 1700).save(scratchImagePath(ScratchImage::Unedited), "JPEG"));
        shared.ImageSource = ImageSourceCode::Scanner;
        shared.CoursesOnPage = 1;
        shared.PendingImagePath = m_images + QStringLiteral("/*.jpg");
        LoadImageWindow* window = WindowRegistry::instance().show<LoadImageWindow>();
        QCOMPARE(window->WorkImage.height(), 1436); // the page at divisor 8
        QVERIFY(window->btnSaveCont->isVisible() && window->btnSaveCont->isEnabled());

        const QStringList names{QStringLiteral("Page 4 top.jpg"), QStringLiteral("Page 4 bottom.bmp")};
        // The top and bottom parts of the 1436-high work image.
        const QList<QPair<QPoint, QPoint>> parts{{{1, 1}, {1013, 700}}, {{1, 718}, {1013, 1436}}};
        QStringList proposals;
        for (int i = 0; i < names.size(); ++i) {
            dragOver(window->Picture1, parts[i].first, parts[i].second);
            QTest::mouseClick(window->btnCrop, Qt::LeftButton);
            const QSize cropped(window->WorkImage.width(), window->WorkImage.height());
            // Type index i+1 gives JPEG for the first part and BMP for the second, matching each
            // name's extension.
            Prompts::setNextFileName(m_images + QLatin1Char('/') + names[i], i + 1);
            // Save Multiple saves the cropped part and then opens the whole page again in a new
            // window.
            QTest::mouseClick(window->btnSaveCont, Qt::LeftButton);
            proposals << Prompts::shownFileDialogs().constLast().proposedName;

            QCOMPARE(pictureFileAt(m_images + QLatin1Char('/') + names[i]).second, cropped);
            LoadImageWindow* reopened = loadImageWindow();
            QVERIFY(reopened && reopened != window);
            QVERIFY(reopened->isVisible());
            QCOMPARE(reopened->WorkImage.height(), 1436);
            QVERIFY(reopened->btnSaveCont->isEnabled() && reopened->cmdBottom->isVisible());
            window = reopened;
        }
        // The first proposal is the pending "*.jpg"; the second is the name saved first.
        QCOMPARE(proposals, (QStringList{m_images + QStringLiteral("/*.jpg"), m_images + "/" + names[0]}));
        const QList<QStringList> rows = coursesInFile();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(2), (QStringList{names[0], m_images + "/" + names[0], m_images + "/" + names[0]}));
        QCOMPARE(rows.at(3), (QStringList{names[1], m_images + "/" + names[1], m_images + "/" + names[1]}));
        QCOMPARE(pictureFileAt(m_images + "/" + names[1]).first, QByteArray("bmp"));
        // Source, courses on page and divisor stay as scanning set them, ready for the next part;
        // the divisor has changed from init's 20 to 8.
        QCOMPARE(shared.ImageSource, ImageSourceCode::Scanner);
        QCOMPARE(shared.CoursesOnPage, qint16(1));
        QCOMPARE(shared.ScaleDivisor, qint16(8));
        QVERIFY(!m_courses->isVisible());

        // A cancelled Save Multiple leaves everything as it is.
        Prompts::setNextFileName(QString());
        // A null answer cancels: no row is added and the same window stays open.
        QTest::mouseClick(window->btnSaveCont, Qt::LeftButton);
        QCOMPARE(coursesInFile().size(), 4);
        QCOMPARE(loadImageWindow(), window);
    }

    void savingWithoutAPicture()
    {
        LoadImageWindow* window = loadFromToolbar(m_folder->filePath(QStringLiteral("maps/missing.jpg")));
        // The file does not exist, so the work image is null.
        QVERIFY(window->WorkImage.isNull());
        save(window, m_images + QStringLiteral("/missing.jpg"), 1);
        // The only message is "Failed to Convert"; no course, no file, and the window stays open.
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("Failed to Convert")});
        QCOMPARE(coursesInFile().size(), 2);
        QVERIFY(!m_courses->AddFlag);
        QVERIFY(savedPictures().isEmpty());
        QVERIFY(window->isVisible());
    }
};

QTEST_MAIN(TestSavingCourses)
#include "TestSavingCourses.moc"
