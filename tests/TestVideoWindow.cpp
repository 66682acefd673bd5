/*
 * Drives the video window through the Courses window's toolbar and checks what it shows, plays,
 * says and stores. Each test gets fresh folder volumes and a test folder in init, makes a
 * two-course library with openCourses, presses Video with pressVideo and then inspects the window
 * found through WindowRegistry, the messages recorded by Prompts and the course's clip fields.
 * File dialogs are answered ahead of time through Prompts, so answerClipDialog or setNextFileName
 * must run before the press that opens the dialog. FrameCounter counts valid frames from the
 * player's video sink, and WindowReader keeps reading the window's accessibility tree and grabbing
 * pictures of it while the clip runs. The window's static clip path, volume and file title outlive
 * each window, so init empties them before every test.
 */
#include "app/Prompts.h"
#include "app/SharedState.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "courses/CourseDatabase.h"
#include "courses/CoursesWindow.h"
#include "courses/Toolbar.h"
#include "support/DatabaseFile.h"
#include "support/FolderVolumes.h"
#include "support/TestClips.h"
#include "support/WindowTestFolder.h"
#include "video/ClipPlayer.h"
#include "video/MediaPlayerWindow.h"

#include <QAccessible>
#include <QAction>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSqlQuery>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

namespace {

// Prompt texts separate their lines with CR LF, so expected messages are built from this and
// compared exactly.
const QString crLf = QStringLiteral("\r\n");
// Thirteen spaces, then "or": the indent the volume messages put before their second choice.
const QString thirteenSpacesOr = QStringLiteral("             or");

// The prompt shown before a clip on a named volume plays; for "RUN_DVD" it reads "Insert the
// following Volume  - RUN_DVD" and then CR LF, with two spaces before the dash.
QString insertPrompt(const QString& volume)
{
    return QStringLiteral("Insert the following Volume  - ") + volume + crLf;
}

// Shown when the course's volume cannot be found at all; the window stays open and nothing plays.
// With an empty name, as the chosen clip test expects, the "Insert " line ends right after that
// word.
QString noVolumeMessage(const QString& volume)
{
    return QStringLiteral("Wrong Volume or No Volume Inserted") + crLf + crLf + QStringLiteral("Insert ") + volume
           + crLf + thirteenSpacesOr + crLf + QStringLiteral("Play Another Video Clip");
}

// Differs from noVolumeMessage in its first line and in an extra blank line before the "or" line;
// expected once the player has failed on a clip from a volume whose label did not match.
QString wrongVolumeAfterPlaying(const QString& volume)
{
    return QStringLiteral("Wrong Volume Inserted") + crLf + crLf + QStringLiteral("Insert ") + volume + crLf + crLf
           + thirteenSpacesOr + crLf + QStringLiteral("Play Another Video Clip");
}

// Shown right after insertPrompt when the label does not match but the clip is still found at its
// stored path and plays.
const QString wrongVolume = QStringLiteral("Wrong Volume Inserted") + crLf;
// Expected alone for a Local Disk course whose clip file is gone.
const QString fileNotFound = QStringLiteral("File not found. Choose another Clip...");
// Follows the clip's quoted file name; the player's own words may come after it, so some tests
// compare only the start.
const QString cannotBePlayed = QStringLiteral("cannot be played: the file is damaged, or its picture or sound is in a "
                                              "format this computer has no decoder for.");

// Only the text of each recorded message, in the order shown; openWithoutPlaying clears the
// record, so later checks see only new messages.
QStringList messages()
{
    QStringList texts;
    for (const Prompts::Shown& shown : Prompts::shownMessages())
        texts << shown.text;
    return texts;
}

// Counts the frames that reach the player's picture.
// A button's caption as read, its words on one line: a long one may be shown on two.
QString caption(const QPushButton* button)
{
    // Line breaks become spaces, so a caption wrapped as "Change\nVideo" still compares equal to
    // "Change Video".
    return QString(button->text()).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Counts the frames that reach the player's picture and keeps the size of the last one; a new
// counter has zero frames and an empty size.
struct FrameCounter
{
    int frames = 0;
    QSize size;

    // The connection ends when the sink or the context object is destroyed; because the lambda
    // captures this, the counter must stay alive as long as the sink can still send frames.
    void watch(MediaPlayerWindow* window, QObject* context)
    {
        QObject::connect(window->WindowsMediaPlayer1->videoSink(), &QVideoSink::videoFrameChanged, context,
                         [this](const QVideoFrame& frame) {
                             // Only valid frames count, so size always holds the size of a real
                             // picture.
                             if (frame.isValid()) {
                                 ++frames;
                                 size = frame.size();
                             }
                         });
    }
};

// Reads a window over and over, as a screen reader and a screen capture do while it works: the
// name, value and place of every control, and a picture of the whole window.
class WindowReader : public QObject
{
public:
    // Starts a 5 ms repeating timer on this object; reading happens each time the event loop
    // delivers a tick, until the reader is destroyed.
    explicit WindowReader(QWidget* window)
        : m_window(window)
    {
        startTimer(5);
    }

    // Totals over all ticks; the test only needs each above zero, proving reads happened while the
    // clip was starting.
    int controlsRead = 0;
    int picturesTaken = 0;

protected:
    // Walks the accessibility tree breadth first from the window, asking each node for its name,
    // value and rectangle and dropping the answers: the asking itself is what loads the window
    // while the player works.
    void timerEvent(QTimerEvent*) override
    {
        // The guarded pointer turns null once the window is deleted, so ticks after closing do
        // nothing.
        if (!m_window)
            return;
        QList<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(m_window)};
        while (!pending.isEmpty()) {
            QAccessibleInterface* node = pending.takeFirst();
            // A child index may yield no interface; it is skipped rather than used.
            if (!node)
                continue;
            node->text(QAccessible::Name);
            node->text(QAccessible::Value);
            node->rect();
            ++controlsRead;
            for (int i = 0; i < node->childCount(); ++i)
                pending << node->child(i);
        }
        // Renders the whole window into a pixmap, as a screen capture would; a null pixmap is not
        // counted.
        if (!m_window->grab().isNull())
            ++picturesTaken;
    }

private:
    // Does not own the window; it only tracks whether the window still exists.
    QPointer<QWidget> m_window;
};

}

// Each private slot is one test; Qt Test calls init before and cleanup after every test, once per
// row of a matching _data function.
class TestVideoWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<FolderVolumes> m_volumes;
    // Both live for one test, made in init and dropped in cleanup: m_volumes holds mountable
    // volumes under one root path, m_folder is a folder outside every volume, used for the
    // "nowhere" clip.
    std::unique_ptr<WindowTestFolder> m_folder;

    // A library of two courses; the first, current one holds this clip.
    CoursesWindow* openCourses(const QString& videoPath = QString(), const QString& videoVolume = QString())
    {
        {
            // The inner block ends the database object's life before the Courses window is shown.
            CourseDatabase database;
            database.open();
            QSqlQuery insert(database.database());
            // Row a.jpg gets the clip under test and row b.jpg none; called without arguments,
            // a.jpg also gets an empty path, a course without a clip.
            if (!insert.prepare(QStringLiteral("insert into Courses (Filename, VideoPath, VideoVolume) values "
                                               "('a.jpg', ?, ?), ('b.jpg', '', 'Local Disk')")))
                qFatal("cannot make the library");
            insert.addBindValue(videoPath);
            // A null volume stands for the default "Local Disk"; an empty but non-null string
            // would be stored as empty.
            insert.addBindValue(videoVolume.isNull() ? QStringLiteral("Local Disk") : videoVolume);
            if (!insert.exec())
                qFatal("cannot make the library");
        }
        return WindowRegistry::instance().show<CoursesWindow>();
    }

    // Presses the toolbar's "Video"; the video window, if it stayed open.
    static MediaPlayerWindow* pressVideo(CoursesWindow* courses)
    {
        Toolbar* toolbar = courses->Toolbar1;
        // Clicks the widget the toolbar made for its Video action, so the press takes the same
        // path as a user's click.
        QTest::mouseClick(toolbar->widgetForAction(toolbar->button(QStringLiteral("Video"))), Qt::LeftButton);
        // Null when the window closed again during the press, as after a cancelled clip dialog.
        return WindowRegistry::instance().find<MediaPlayerWindow>();
    }

    // Playing is judged by the player widget being shown; a window opened without a playable clip
    // keeps it hidden.
    static bool playing(MediaPlayerWindow* window) { return !window->WindowsMediaPlayer1->isHidden(); }

    // For "fixed/run.avi" gives the volumes root, a slash and "fixed/run.avi".
    QString volumePath(const QString& inside) const { return m_volumes->path() + QLatin1Char('/') + inside; }

    // Answers the next clip dialog: "cancel", "fail", "nowhere" (a clip outside every volume) or
    // a place inside the volumes, where a clip is put unless it is "*.*".
    void answerClipDialog(const QString& answer, QString* chosen)
    {
        // Queues failure code 53 for the next file dialog; the expected messages quote that code
        // back.
        if (answer == QLatin1String("fail")) {
            Prompts::setNextFileDialogFailure(53);
            return;
        }
        // With nothing queued, the next dialog counts as cancelled, as the "cancelled" rows
        // expect.
        if (answer == QLatin1String("cancel"))
            return;
        *chosen = answer == QLatin1String("nowhere") ? m_folder->filePath(QStringLiteral("run 1.avi")) : volumePath(answer);
        // A name ending in *.* is the dialog's proposed pattern rather than a file, so no clip is
        // placed for it.
        if (!chosen->endsWith(QLatin1String("*.*")))
            QVERIFY(TestClips::placeClip(TestClips::Kind::Avi, *chosen));
        Prompts::setNextFileName(*chosen);
    }

    // A window showing a course whose clip on the fixed disk is gone: open, nothing playing.
    MediaPlayerWindow* openWithoutPlaying(CoursesWindow** courses)
    {
        // An unlabelled fixed volume where the course's clip is never placed, so the window opens
        // but cannot play.
        m_volumes->mount(QStringLiteral("fixed"), QString());
        *courses = openCourses(volumePath(QStringLiteral("fixed/gone.avi")), QStringLiteral("Local Disk"));
        MediaPlayerWindow* window = pressVideo(*courses);
        // Drops the messages of this opening, such as fileNotFound, so the caller's checks start
        // from an empty record.
        if (window)
            Prompts::clearRecord();
        return window;
    }

private Q_SLOTS:
    // The shared video folder is the volumes root with a trailing slash, where clipDialog expects
    // the dialog to open.
    void init()
    {
        m_volumes = std::make_unique<FolderVolumes>();
        m_folder = std::make_unique<WindowTestFolder>();
        shared.VideoPath = m_volumes->path() + QLatin1Char('/');
        // These statics survive between windows, so one test's clip would otherwise reach the
        // next.
        MediaPlayerWindow::ClipPath.clear();
        MediaPlayerWindow::ClipVolume.clear();
        MediaPlayerWindow::ClipFileTitle.clear();
    }
    void cleanup()
    {
        // The test folder goes first, then the volumes.
        m_folder.reset();
        m_volumes.reset();
    }

    // Checks name, title, twips sizes, tooltips, fonts and colours against the fixed layout, using
    // a course whose clip is missing so nothing plays.
    void controlsAsLaidOut()
    {
        CoursesWindow* courses = nullptr;
        MediaPlayerWindow* window = openWithoutPlaying(&courses);
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("frmMediaPlayer"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Video"));
        QCOMPARE(window->size(), QSize(twips(7515), twips(4815)));
        QCOMPARE(window->WindowsMediaPlayer1->geometry(), twipsRect(0, 0, 7455, 4815));
        QCOMPARE(window->WindowsMediaPlayer1->toolTip(), QStringLiteral("Play Video Clip"));
        QVERIFY(!playing(window));

        struct Expected
        {
            QPushButton* button;
            QRect place;
            QString toolTip;
            QColor colour;
        };
        // Each colour is matched by its #rrggbb name inside the button's style sheet, so a sheet
        // spelling the colour another way would not match.
        for (const Expected& expected :
             {Expected{window->cmdPlayAnother, twipsRect(5040, 4200, 975, 615), "Play Another Video Clip", "#008000"},
              Expected{window->cmdVideo, twipsRect(6120, 4200, 855, 615), "Add Clip to Database", "#0000ff"}}) {
            QCOMPARE(expected.button->geometry(), expected.place);
            QCOMPARE(expected.button->toolTip(), expected.toolTip);
            QVERIFY(expected.button->font().bold());
            // 8.25 points, or less where this system's type would cut the caption.
            QVERIFY(expected.button->font().pointSizeF() <= 8.25);
            QVERIFY(expected.button->styleSheet().contains(expected.colour.name()));
        }
        // The course's own clip: "Change Video", and nothing to add.
        QCOMPARE(caption(window->cmdPlayAnother), QStringLiteral("Change Video"));
        QCOMPARE(window->cmdPlayAnother->accessibleName(), QStringLiteral("Change Video"));
        // Add Clip to Database stays hidden when the clip came from the course.
        QVERIFY(window->cmdVideo->isHidden());
        // The whole caption shows.
        QVERIFY(window->cmdPlayAnother->sizeHint().width() <= window->cmdPlayAnother->width());
        QVERIFY(window->cmdPlayAnother->sizeHint().height() <= window->cmdPlayAnother->height());
        // The buttons are not hidden under the player's picture or its controls.
        const QWidget* bar = window->WindowsMediaPlayer1->findChild<QWidget*>(QStringLiteral("controlBar"));
        QVERIFY(bar);
        QVERIFY(bar->geometry().right() < window->cmdPlayAnother->x());
    }

    // What a screen reader hears: the caption, and the words on or beside each control.
    void screenReaderNames()
    {
        // A clip chosen through the dialog plays, so both buttons show, Add Video among them.
        m_volumes->mount(QStringLiteral("fixed"), QString());
        const QString clip = volumePath(QStringLiteral("fixed/run.avi"));
        QVERIFY(TestClips::placeClip(TestClips::Kind::Avi, clip));
        Prompts::setNextFileName(clip);
        MediaPlayerWindow* window = pressVideo(openCourses());
        QVERIFY(window);
        QVERIFY(playing(window));
        // Once it plays, the play button offers to pause.
        const QWidget* playPause = window->WindowsMediaPlayer1->findChild<QWidget*>(QStringLiteral("playPauseButton"));
        QVERIFY(playPause);
        // Waits up to 30 s, since the player starts on its own time and renames the button only
        // then.
        QTRY_COMPARE_WITH_TIMEOUT(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(playPause))
                                      ->text(QAccessible::Name),
                                  QStringLiteral("Pause"), 30000);

        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
        QVERIFY(top);
        QCOMPARE(top->text(QAccessible::Name), QStringLiteral("Video"));
        QStringList heard;
        // Children are queued before a node is filtered, so hidden or non-widget containers still
        // have their children checked.
        QList<QAccessibleInterface*> pending{top};
        while (!pending.isEmpty()) {
            QAccessibleInterface* node = pending.takeFirst();
            for (int i = 0; i < node->childCount(); ++i)
                pending << node->child(i);
            QObject* object = node->object();
            // Skips the window itself, checked above, and anything that is not a visible widget.
            if (node == top || !object || !object->isWidgetType() || !static_cast<QWidget*>(object)->isVisible())
                continue;
            const QString name = node->text(QAccessible::Name);
            const QString where = object->objectName() + QStringLiteral(": ") + name;
            // Containers that only hold named controls need no name of their own.
            if (node->role() == QAccessible::Client && node->childCount() > 0 && name.isEmpty())
                continue;
            // Each visible control needs a name that is neither its object name nor anything
            // starting with a control prefix such as cmd or lbl.
            QVERIFY2(!name.isEmpty(), qPrintable(where));
            QVERIFY2(name != object->objectName(), qPrintable(where));
            static const QRegularExpression prefix(QStringLiteral("^(frm|txt|cmd|lbl|btn|opt|chk|img|pic)"));
            QVERIFY2(!prefix.match(name).hasMatch(), qPrintable(where));
            heard << name;
        }
        // On failure, everything heard is joined into the message.
        for (const char* expected : {"Add Video", "Play Another", "Pause", "Stop", "Volume", "Position in the clip"})
            QVERIFY2(heard.contains(expected), qPrintable(heard.join(QStringLiteral(", "))));
        // The running time is read as it is shown.
        QVERIFY(std::any_of(heard.begin(), heard.end(), [](const QString& n) { return n.contains(QStringLiteral(" / ")); }));
    }

    void clipDialog()
    {
        // A course without a clip opens the dialog; with no answer queued it counts as cancelled
        // and no window stays.
        MediaPlayerWindow* window = pressVideo(openCourses());
        QVERIFY(!window);
        // Only the first dialog shown is checked.
        const Prompts::FileDialog dialog = Prompts::shownFileDialogs().constFirst();
        QCOMPARE(dialog.title, QStringLiteral("Open Video Clip"));
        QCOMPARE(dialog.folder, shared.VideoPath);
        QCOMPARE(dialog.proposedName, QStringLiteral("*.*"));
        // Pipe form: description and pattern alternate, seven pairs ending with All Files.
        QCOMPARE(dialog.filter, QStringLiteral("AVI File (*.avi)|*.avi|VOB File (*.vob)|*.vob|MPEG File (*.mpg)|*.mpg|"
                                               "MP4 File (*.mp4)|*.mp4|MOV File (*.mov)|*.mov|MKV File (*.mkv)|*.mkv|"
                                               "All Files (*.*)|*.*"));
    }

    // Opening the window for a course with a clip: its volume is checked before it plays.
    void courseClip_data()
    {
        // Per row: the mounted volume's label, whether the clip file exists, the volume being in,
        // out or moved, the volume stored with the course, the expected messages and whether it
        // plays.
        QTest::addColumn<QString>("volumeLabel");
        QTest::addColumn<bool>("clipThere");
        QTest::addColumn<QString>("volumeState");
        QTest::addColumn<QString>("courseVolume");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("plays");
        QTest::newRow("right label") << "RUN_DVD" << true << "in" << "RUN_DVD" << QStringList{insertPrompt("RUN_DVD")}
                                     << true;
        // The label differs, yet the clip plays because the file is still at its stored path.
        QTest::newRow("wrong label, clip found") << "OTHER" << true << "in" << "RUN_DVD"
                                                 << QStringList{insertPrompt("RUN_DVD"), wrongVolume} << true;
        QTest::newRow("not mounted") << "RUN_DVD" << true << "out" << "RUN_DVD"
                                     << QStringList{noVolumeMessage("RUN_DVD")} << false;
        // "moved": the same label comes back under another folder and the clip plays from there,
        // not from the stored path.
        QTest::newRow("back at another folder") << "RUN_DVD" << true << "moved" << "RUN_DVD"
                                                << QStringList{insertPrompt("RUN_DVD")} << true;
        QTest::newRow("right label, clip gone") << "RUN_DVD" << false << "in" << "RUN_DVD"
                                                << QStringList{insertPrompt("RUN_DVD")} << false;
        // Local Disk asks for no volume, so no prompt at all.
        QTest::newRow("Local Disk, clip there") << "" << true << "in" << "Local Disk" << QStringList{} << true;
        QTest::newRow("Local Disk, clip gone") << "" << false << "in" << "Local Disk" << QStringList{fileNotFound}
                                               << false;
    }
    void courseClip()
    {
        QFETCH(QString, volumeLabel);
        QFETCH(bool, clipThere);
        QFETCH(QString, volumeState);
        QFETCH(QString, courseVolume);
        QFETCH(QStringList, expected);
        QFETCH(bool, plays);
        // An empty label makes an unlabelled volume; the returned root is where its files live.
        const QString root = m_volumes->mount(QStringLiteral("media/alice/DISK"), volumeLabel);
        const QString stored = root + QStringLiteral("/trial/run 1.avi");
        if (clipThere)
            QVERIFY(TestClips::placeClip(TestClips::Kind::Avi, stored));
        QString playedFrom = stored;
        // "out" and "moved" both unmount; "moved" then remounts the same label elsewhere, where
        // the clip is expected.
        if (volumeState != QLatin1String("in"))
            m_volumes->unmount(root);
        if (volumeState == QLatin1String("moved"))
            playedFrom = m_volumes->remount(volumeLabel, QStringLiteral("media/bob/DISK")) + QStringLiteral("/trial/run 1.avi");

        CoursesWindow* courses = openCourses(stored, courseVolume);
        MediaPlayerWindow* window = pressVideo(courses);
        QVERIFY2(window, "the window stays open");
        QVERIFY(window->isVisible());
        // Exact list comparison, so an extra or reordered message fails.
        QCOMPARE(messages(), expected);
        QCOMPARE(playing(window), plays);
        if (plays)
            QCOMPARE(window->WindowsMediaPlayer1->URL(), playedFrom);
        QCOMPARE(caption(window->cmdPlayAnother), QStringLiteral("Change Video"));
        QCOMPARE(window->cmdPlayAnother->accessibleName(), QStringLiteral("Change Video"));
        QVERIFY(window->cmdVideo->isHidden());
        // The whole caption shows.
        QVERIFY(window->cmdPlayAnother->sizeHint().width() <= window->cmdPlayAnother->width());
        QVERIFY(window->cmdPlayAnother->sizeHint().height() <= window->cmdPlayAnother->height());
        // Playing changes nothing of the course, wherever its disk came back.
        QCOMPARE(courses->fieldText(CoursesWindow::videoPathField), stored);
        QCOMPARE(courses->fieldText(CoursesWindow::videoVolumeField), courseVolume);
        QVERIFY(!courses->EditFlag);
    }

    // Opening the window for a course without a clip: choose one, attach it, play it.
    void chosenClip_data()
    {
        // A clip on a volume plays and is attached with that volume's label, or Local Disk for an
        // unlabelled one; a clip outside every volume keeps the window open, shows the no-volume
        // message with an empty name and stores nothing.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<QString>("storedVolume"); // empty: the course's clip fields unchanged
        // Compared exactly, trailing space included.
        QTest::newRow("cancelled") << "cancel" << QStringList{"Operation Canceled "} << false << false << "";
        QTest::newRow("dialog fails") << "fail" << QStringList{"Operation2 Canceled 53  The file dialog failed."}
                                      << false << false << "";
        QTest::newRow("labelled disk") << "media/RUN_DVD/run 1.avi" << QStringList{} << true << true << "RUN_DVD";
        QTest::newRow("fixed disk without label") << "fixed/clips/run 1.avi" << QStringList{} << true << true
                                                  << "Local Disk";
        QTest::newRow("no volume holds it") << "nowhere" << QStringList{noVolumeMessage("")} << true << false << "";
        // *.* means no file was picked: the window closes and nothing is stored.
        QTest::newRow("no clip chosen") << "media/RUN_DVD/*.*" << QStringList{} << false << false << "";
    }
    void chosenClip()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(bool, windowOpen);
        QFETCH(bool, plays);
        QFETCH(QString, storedVolume);
        // Every row has both a labelled and an unlabelled volume.
        m_volumes->mount(QStringLiteral("media/RUN_DVD"), QStringLiteral("RUN_DVD"));
        m_volumes->mount(QStringLiteral("fixed"), QString());
        QString chosen;
        answerClipDialog(answer, &chosen);
        // Stops if answerClipDialog could not place the clip.
        if (QTest::currentTestFailed())
            return;

        CoursesWindow* courses = openCourses();
        MediaPlayerWindow* window = pressVideo(courses);
        QCOMPARE(messages(), expected);
        // The pointer and the registry must agree on whether frmMediaPlayer is loaded.
        QCOMPARE(window != nullptr, windowOpen);
        QCOMPARE(WindowRegistry::instance().isLoaded(QStringLiteral("frmMediaPlayer")), windowOpen);
        if (window) {
            QVERIFY(window->isVisible());
            QCOMPARE(playing(window), plays);
            // A chosen clip gives "Play Another" and shows Add Video, unlike a course's own clip.
            QCOMPARE(caption(window->cmdPlayAnother), QStringLiteral("Play Another"));
            QVERIFY(!window->cmdVideo->isHidden());
        }
        // Unchanged means the empty path and default Local Disk written by openCourses.
        if (storedVolume.isEmpty()) {
            QCOMPARE(courses->fieldText(CoursesWindow::videoPathField), QString());
            QCOMPARE(courses->fieldText(CoursesWindow::videoVolumeField), QStringLiteral("Local Disk"));
            QVERIFY(!courses->EditFlag);
        } else {
            // window is non-null here, since every row with a stored volume also has windowOpen
            // true.
            QCOMPARE(window->WindowsMediaPlayer1->URL(), chosen);
            QCOMPARE(courses->fieldText(CoursesWindow::videoPathField), chosen);
            QCOMPARE(courses->fieldText(CoursesWindow::videoVolumeField), storedVolume);
            // A pending change: Update stores it, Cancel drops it.
            QVERIFY(courses->EditFlag);
            QVERIFY(courses->cmdUpdate->isVisible());
            QVERIFY(courses->cmdCancel->isVisible());
        }
        // The mode is back at 0 after the dialog, whatever the answer.
        QCOMPARE(shared.VideoClipMode, qint16(0));
    }

    void playAnother_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<QString>("storedVolume"); // empty: the course's clip fields unchanged
        // From an open window a cancel says nothing and keeps it open; a dialog failure is worded
        // differently than at opening.
        QTest::newRow("cancelled") << "cancel" << QStringList{} << true << "";
        QTest::newRow("dialog fails") << "fail" << QStringList{"Operation Canceled because(53)The file dialog failed."}
                                      << true << "";
        QTest::newRow("labelled disk") << "media/RUN_DVD/run 1.avi" << QStringList{} << true << "RUN_DVD";
        QTest::newRow("fixed disk without label") << "fixed/run 1.avi" << QStringList{} << true << "Local Disk";
        // Without a label read, the clip goes by "Local Disk".
        QTest::newRow("no volume holds it") << "nowhere" << QStringList{"Operation Canceled because(52)Device unavailable"}
                                            << true << "Local Disk";
        // *.* unloads the window.
        QTest::newRow("no clip chosen") << "media/RUN_DVD/*.*" << QStringList{} << false << "";
    }
    void playAnother()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(bool, windowOpen);
        QFETCH(QString, storedVolume);
        m_volumes->mount(QStringLiteral("media/RUN_DVD"), QStringLiteral("RUN_DVD"));
        CoursesWindow* courses = nullptr;
        // Starts from a window open on a missing course clip, nothing playing, no messages
        // recorded.
        MediaPlayerWindow* window = openWithoutPlaying(&courses);
        QVERIFY(window);
        // Kept to prove the field is untouched where nothing gets attached.
        const QString storedPath = courses->fieldText(CoursesWindow::videoPathField);
        QVERIFY(window->cmdVideo->isHidden());
        // Set to 1 before the click so the check below proves the press resets it to 0.
        shared.VideoClipMode = 1;
        QString chosen;
        answerClipDialog(answer, &chosen);
        if (QTest::currentTestFailed())
            return;

        // Opens the dialog answered above.
        QTest::mouseClick(window->cmdPlayAnother, Qt::LeftButton);
        QCOMPARE(messages(), expected);
        QCOMPARE(shared.VideoClipMode, qint16(0));
        // windowOpen is false only for *.*; window is not used again in that row.
        QCOMPARE(WindowRegistry::instance().isLoaded(QStringLiteral("frmMediaPlayer")), windowOpen);
        if (windowOpen)
            QVERIFY(!window->cmdVideo->isHidden());
        if (storedVolume.isEmpty()) {
            QCOMPARE(courses->fieldText(CoursesWindow::videoPathField), storedPath);
            QCOMPARE(courses->fieldText(CoursesWindow::videoVolumeField), QStringLiteral("Local Disk"));
            QVERIFY(!courses->EditFlag);
            if (windowOpen) {
                // Cancelled or failed: nothing plays and the static clip fields stay as empty as
                // init left them.
                QVERIFY(!playing(window));
                QCOMPARE(MediaPlayerWindow::ClipPath, QString());
                QCOMPARE(MediaPlayerWindow::ClipVolume, QString());
                QCOMPARE(MediaPlayerWindow::ClipFileTitle, QString());
            }
        } else {
            // A clip was attached: it plays from the chosen path and the course shows it as a
            // pending edit.
            QVERIFY(playing(window));
            QCOMPARE(window->WindowsMediaPlayer1->URL(), chosen);
            QCOMPARE(courses->fieldText(CoursesWindow::videoPathField), chosen);
            QCOMPARE(courses->fieldText(CoursesWindow::videoVolumeField), storedVolume);
            QVERIFY(courses->EditFlag);
        }
    }

    // Real clips, as handlers keep them, play picture and sound.
    void realClipsPlay_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        // Names with spaces, quotes and non-ASCII letters check that paths reach the player
        // intact.
        QTest::newRow("AVI") << int(TestClips::Kind::Avi) << "run 1.avi";
        QTest::newRow("MPEG-2 program stream") << int(TestClips::Kind::MpegProgramStream) << "Jump 'n' Run.mpg";
        QTest::newRow("MP4") << int(TestClips::Kind::Mp4) << "Sprünge «Ørsted» 2024.mp4";
    }
    void realClipsPlay()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        // A labelled volume whose label contains spaces.
        const QString root = m_volumes->mount(QStringLiteral("media/Trial Day 1"), QStringLiteral("Trial Day 1"));
        const QString clip = root + QStringLiteral("/O'Brien's runs/") + name;
        QVERIFY(TestClips::placeClip(TestClips::Kind(kind), clip));
        MediaPlayerWindow* window = pressVideo(openCourses(clip, QStringLiteral("Trial Day 1")));
        QVERIFY(window);
        FrameCounter counter;
        // Connected before waiting, so frames from the very start count.
        counter.watch(window, this);

        // Three frames within 60 s, whose size must then match the clip kind's picture size.
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames >= 3, 60000);
        QCOMPARE(counter.size, TestClips::pictureSize(TestClips::Kind(kind)));
        QMediaPlayer* player = window->WindowsMediaPlayer1->mediaPlayer();
        QVERIFY(player->hasVideo());
        QVERIFY(player->hasAudio());
        // The position must advance, so the clip runs instead of resting on one frame.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0, 30000);
        // Only the insert prompt for the labelled volume, no error.
        QCOMPARE(messages(), QStringList{insertPrompt("Trial Day 1")});
    }

    // A file the player cannot open: said once it has tried, the window open, nothing playing.
    void clipsThatDoNotPlay_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("volumeLabel");
        QTest::addColumn<QString>("courseVolume");
        QTest::addColumn<QStringList>("expected"); // the last one may be the start of the message
        // Every file is named run.avi whatever its content, so failures come from the content;
        // text and empty files both give File Not Found, after the insert prompt on a labelled
        // volume.
        QTest::newRow("not a video") << "text" << "" << "Local Disk" << QStringList{"File Not Found..."};
        QTest::newRow("zero bytes") << "empty" << "" << "Local Disk" << QStringList{"File Not Found..."};
        QTest::newRow("not a video, right disk") << "text" << "RUN_DVD" << "RUN_DVD"
                                                 << QStringList{insertPrompt("RUN_DVD"), "File Not Found..."};
        // On the wrong disk, the after-playing variant follows the two prompts of the opening.
        QTest::newRow("not a video, wrong disk")
            << "text" << "OTHER" << "RUN_DVD"
            << QStringList{insertPrompt("RUN_DVD"), wrongVolume, wrongVolumeAfterPlaying("RUN_DVD")};
        // Both name the file in quotes and end with two CR LF; the player's own words may follow.
        QTest::newRow("truncated") << "truncated" << "" << "Local Disk"
                                   << QStringList{"\"run.avi\" " + cannotBePlayed + crLf + crLf};
        QTest::newRow("unknown codec") << "codec" << "" << "Local Disk"
                                       << QStringList{"\"run.avi\" " + cannotBePlayed + crLf + crLf};
    }
    void clipsThatDoNotPlay()
    {
        QFETCH(QString, file);
        QFETCH(QString, volumeLabel);
        QFETCH(QString, courseVolume);
        QFETCH(QStringList, expected);
        // The volume folder is "disk", labelled as the row says, unlabelled when empty.
        const QString clip = m_volumes->mount(QStringLiteral("disk"), volumeLabel) + QStringLiteral("/run.avi");
        if (file == QLatin1String("text"))
            QVERIFY(TestClips::placeBytes("Run notes: clean round, 32.5 s\n", clip));
        else if (file == QLatin1String("empty"))
            QVERIFY(TestClips::placeBytes(QByteArray(), clip));
        else if (file == QLatin1String("truncated"))
            QVERIFY(TestClips::placeTruncatedClip(TestClips::Kind::Mp4, clip));
        else
            QVERIFY(TestClips::placeClip(TestClips::Kind::UnknownCodecAvi, clip));

        MediaPlayerWindow* window = pressVideo(openCourses(clip, courseVolume));
        QVERIFY(window);
        // Waits for as many messages as expected, then 200 ms more so a late duplicate would be
        // counted.
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), expected.size(), 30000);
        QTest::qWait(200); // a second report of the same failure would show here
        const QStringList shown = messages();
        QCOMPARE(shown.size(), expected.size());
        // All but the last must match exactly; the last need only start with the expected text.
        QCOMPARE(shown.mid(0, shown.size() - 1), expected.mid(0, expected.size() - 1));
        QVERIFY2(shown.constLast().startsWith(expected.constLast()), qPrintable(shown.constLast()));
        // If longer, the extra text is the player's own detail.
        if (shown.constLast() != expected.constLast())
            QVERIFY(shown.constLast().size() > expected.constLast().size()); // the player's own words follow
        QVERIFY(WindowRegistry::instance().isLoaded(QStringLiteral("frmMediaPlayer")));
        QVERIFY(!playing(window));
    }

    void clipsThatDoNotPlayAfterPlayAnother_data()
    {
        // Clips chosen through Play Another from a window that is not playing; only the start of
        // the single message is checked.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected"); // the start of the message
        QTest::newRow("gone") << "gone" << "File not found or wrong volume inserted";
        QTest::newRow("not a video") << "text" << "Operation Canceled because(-1072885388)";
        QTest::newRow("unknown codec") << "codec" << QString("\"run.avi\" " + cannotBePlayed);
    }
    void clipsThatDoNotPlayAfterPlayAnother()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        CoursesWindow* courses = nullptr;
        MediaPlayerWindow* window = openWithoutPlaying(&courses);
        QVERIFY(window);
        const QString clip = volumePath(QStringLiteral("fixed/run.avi"));
        // For "gone" nothing is placed, so the chosen path does not exist.
        if (file == QLatin1String("text"))
            QVERIFY(TestClips::placeBytes("Run notes\n", clip));
        else if (file == QLatin1String("codec"))
            QVERIFY(TestClips::placeClip(TestClips::Kind::UnknownCodecAvi, clip));
        Prompts::setNextFileName(clip);
        QTest::mouseClick(window->cmdPlayAnother, Qt::LeftButton);
        // Exactly one message, waited for up to 30 s because the player may report later.
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 30000);
        QVERIFY2(messages().constFirst().startsWith(expected), qPrintable(messages().constFirst()));
        QVERIFY(WindowRegistry::instance().isLoaded(QStringLiteral("frmMediaPlayer")));
        QVERIFY(!playing(window));
        // The chosen clip is the course's pending clip all the same.
        QCOMPARE(courses->fieldText(CoursesWindow::videoPathField), clip);
    }

    // The chosen clip reaches the database through the Courses window's Update, and not at all
    // through its Cancel, also after the video window was closed with its close box.
    void theChosenClipIsAPendingChange_data()
    {
        // closeBy is cmdVideo or the close box; courseButton is the object name of the Courses
        // button pressed afterwards.
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<QString>("courseButton");
        QTest::addColumn<bool>("stored");
        QTest::newRow("Add Video, Update") << "cmdVideo" << "cmdUpdate" << true;
        QTest::newRow("close box, Update") << "close box" << "cmdUpdate" << true;
        QTest::newRow("Add Video, Cancel") << "cmdVideo" << "cmdCancel" << false;
        QTest::newRow("close box, Cancel") << "close box" << "cmdCancel" << false;
    }
    void theChosenClipIsAPendingChange()
    {
        QFETCH(QString, closeBy);
        QFETCH(QString, courseButton);
        QFETCH(bool, stored);
        // A clip on the labelled volume, chosen through the dialog.
        const QString clip = m_volumes->mount(QStringLiteral("media/RUN_DVD"), QStringLiteral("RUN_DVD"))
                             + QStringLiteral("/run 1.avi");
        QVERIFY(TestClips::placeClip(TestClips::Kind::Avi, clip));
        Prompts::setNextFileName(clip);
        CoursesWindow* courses = openCourses();
        MediaPlayerWindow* window = pressVideo(courses);
        QVERIFY(window);
        // close() returning true means the close was accepted.
        if (closeBy == QLatin1String("close box"))
            QVERIFY(window->close());
        else
            QTest::mouseClick(window->cmdVideo, Qt::LeftButton);
        // Either way the window is unloaded before the Courses button is pressed.
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmMediaPlayer")));

        const QString selectA = QStringLiteral("select VideoPath, VideoVolume from Courses where Filename = 'a.jpg'");
        // The stored row is still the old one: closing the video window writes nothing.
        QCOMPARE(rowsInFile(selectA), (QList<QStringList>{{"", "Local Disk"}}));
        // Found by object name, so the row values must be cmdUpdate or cmdCancel.
        QTest::mouseClick(courses->findChild<QPushButton*>(courseButton), Qt::LeftButton);
        QVERIFY(!courses->EditFlag);
        const QStringList expected = stored ? QStringList{clip, "RUN_DVD"} : QStringList{"", "Local Disk"};
        QCOMPARE(rowsInFile(selectA), QList<QStringList>{expected});
        QCOMPARE(courses->fieldText(CoursesWindow::videoPathField), expected[0]);
        QCOMPARE(courses->fieldText(CoursesWindow::videoVolumeField), expected[1]);
        // The other course is never touched.
        QCOMPARE(rowsInFile(QStringLiteral("select VideoPath from Courses where Filename = 'b.jpg'")),
                 QList<QStringList>{{""}});
    }

    // The file title of the last clip dialog outlives the window and rules the next opening.
    void theLastFileTitleIsKept()
    {
        // The clip is chosen by dialog, the window closed and the course updated, so the clip
        // becomes the course's own.
        const QString clip = m_volumes->mount(QStringLiteral("fixed"), QString()) + QStringLiteral("/run 1.avi");
        QVERIFY(TestClips::placeClip(TestClips::Kind::Avi, clip));
        Prompts::setNextFileName(clip);
        CoursesWindow* courses = openCourses();
        QVERIFY(pressVideo(courses)->close());
        QTest::mouseClick(courses->cmdUpdate, Qt::LeftButton);
        // The title is the chosen path's file name, without its folder.
        QCOMPARE(MediaPlayerWindow::ClipFileTitle, QStringLiteral("run 1.avi"));

        // Reopening plays the stored clip and keeps the title.
        MediaPlayerWindow* window = pressVideo(courses);
        QVERIFY(window && playing(window));
        QCOMPARE(MediaPlayerWindow::ClipFileTitle, QStringLiteral("run 1.avi"));

        // A dialog that came back with "*.*" chose nothing; the next opening does not play.
        Prompts::setNextFileName(m_volumes->path() + QStringLiteral("/fixed/*.*"));
        // Play Another answered with *.* unloads the window and records *.* as the title, while
        // the course keeps its clip.
        QTest::mouseClick(window->cmdPlayAnother, Qt::LeftButton);
        QVERIFY(!WindowRegistry::instance().isLoaded(QStringLiteral("frmMediaPlayer")));
        QCOMPARE(MediaPlayerWindow::ClipFileTitle, QStringLiteral("*.*"));
        QCOMPARE(courses->fieldText(CoursesWindow::videoPathField), clip);
        // With *.* as the last title, the next opening shows the window without playing or any
        // message, yet ClipPath still names the course's clip.
        window = pressVideo(courses);
        QVERIFY(window && window->isVisible());
        QVERIFY(!playing(window));
        QVERIFY(messages().isEmpty());
        QCOMPARE(MediaPlayerWindow::ClipPath, clip);
    }

    // Closes the window once frames flow and checks it is destroyed, silent and leaves no pending
    // edit; a second opening must play again.
    void closedWhilePlaying()
    {
        const QString clip = m_volumes->mount(QStringLiteral("fixed"), QString()) + QStringLiteral("/run 1.mp4");
        QVERIFY(TestClips::placeClip(TestClips::Kind::Mp4, clip));
        CoursesWindow* courses = openCourses(clip, QStringLiteral("Local Disk"));
        MediaPlayerWindow* window = pressVideo(courses);
        QVERIFY(window);
        FrameCounter first;
        first.watch(window, this);
        QTRY_VERIFY_WITH_TIMEOUT(first.frames > 0, 60000);
        // The guarded pointer turns null when the window is destroyed, which may happen after
        // close returns, so the check waits.
        QPointer<MediaPlayerWindow> closing = window;
        QVERIFY(window->close());
        QTRY_VERIFY(closing.isNull());
        // Leaves time for any late report from the stopped player.
        QTest::qWait(300);
        QVERIFY(messages().isEmpty());
        QVERIFY(!courses->EditFlag);

        // Opened again, it plays again.
        window = pressVideo(courses);
        QVERIFY(window);
        FrameCounter second;
        second.watch(window, this);
        QTRY_VERIFY_WITH_TIMEOUT(second.frames > 0, 60000);
    }

    // Opened again and again while the window is read as the clip starts, the clip plays every
    // time: its frames keep coming and its time runs to the end.
    void everyOpeningPlays_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("picture and sound") << int(TestClips::Kind::Avi);
        QTest::newRow("picture only") << int(TestClips::Kind::PictureOnlyAvi);
    }
    // Twelve openings on one Courses window, each waiting up to 30 s for the end of the clip while
    // a reader queries the window every 5 ms.
    void everyOpeningPlays()
    {
        QFETCH(int, kind);
        const QString clip = m_volumes->mount(QStringLiteral("fixed"), QString()) + QStringLiteral("/run 1.avi");
        QVERIFY(TestClips::placeClip(TestClips::Kind(kind), clip));
        CoursesWindow* courses = openCourses(clip, QStringLiteral("Local Disk"));
        constexpr int openings = 12;
        for (int opening = 1; opening <= openings; ++opening) {
            MediaPlayerWindow* window = pressVideo(courses);
            QVERIFY(window);
            // Reader and counter are made anew for each opening and go at the end of the loop
            // body, after the window is gone.
            WindowReader reader(window);
            FrameCounter counter;
            counter.watch(window, this);
            QMediaPlayer* player = window->WindowsMediaPlayer1->mediaPlayer();
            const QString where = QStringLiteral("opening %1 of %2").arg(opening).arg(openings);
            // On timeout the failure reports the opening, the frames so far and the position.
            QTRY_VERIFY2_WITH_TIMEOUT(player->mediaStatus() == QMediaPlayer::EndOfMedia,
                                      qPrintable(where + QStringLiteral(": %1 frames, at %2 ms")
                                                             .arg(counter.frames)
                                                             .arg(player->position())),
                                      30000);
            // Fifty frames; a busy machine drops the late ones, a stalled player shows none.
            QVERIFY2(counter.frames > 1, qPrintable(where + QStringLiteral(": %1 frames").arg(counter.frames)));
            QCOMPARE(counter.size, TestClips::pictureSize(TestClips::Kind(kind)));
            // Proves the reader really ran during playback.
            QVERIFY(reader.controlsRead > 0 && reader.picturesTaken > 0);
            QVERIFY(messages().isEmpty());
            QPointer<MediaPlayerWindow> closing = window;
            QVERIFY(window->close());
            // The next opening starts only after this window is destroyed.
            QTRY_VERIFY(closing.isNull());
        }
    }
};

// Makes the application object the widgets and player need, then runs every test slot above.
QTEST_MAIN(TestVideoWindow)
#include "TestVideoWindow.moc"
