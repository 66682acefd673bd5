// Installing Kestrova for a user and removing it again, as tools/install.sh and tools/uninstall.sh
// do it, in a home folder of the test's own: the desktop's entry, icon and AppStream description
// pass the desktop's own validators, and a library is never touched, on the way in or out.
// Also the program's command line, which answers --help and --version without a display.

#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "courses/CourseDatabase.h"
#include "courses/DatabaseBackup.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Set by the build; the menu entry, every theme icon and the AppStream file are all looked for
// under this one name.
const QString desktopId = QStringLiteral(KESTROVA_DESKTOP_ID);
// The square sizes whose PNG renderings the test expects in the hicolor theme, next to the
// scalable drawing.
const QList<int> iconSizes{16, 24, 32, 48, 64, 128, 256};

// What a finished child process left behind: its exit code and both of its output streams as text.
struct Run
{
    // -1 stands for a process that crashed, was killed or did not finish, so it never equals the 0
    // or 1 a test expects.
    int exitCode = -1;
    QString output;
    QString errors;
};

// Starts the program with exactly the given environment and waits up to 180000 ms, three minutes.
// A process still running then is killed and reported with exit code -1 and the errors text "did
// not finish", so the test fails on its comparison instead of hanging.
Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(180000)) {
        process.kill();
        // The second wait lets the killed child end, so the QProcess is not destroyed while its
        // process still runs.
        process.waitForFinished();
        result.errors = QStringLiteral("did not finish");
        return result;
    }
    // After a crash, exitCode() means nothing, so a CrashExit is mapped to -1 as well.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// The environment of a user whose home is the given folder.
QProcessEnvironment userEnvironment(const QString& home, const QString& dataHome)
{
    // Starts from the runner's own environment so PATH still finds bash and the validators; only
    // the user's folders change.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // An empty dataHome removes any XDG_DATA_HOME the runner has, so the scripts must fall back to
    // the home's .local/share, which is where the test then looks.
    if (dataHome.isEmpty())
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
    else
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    return environment;
}

// Runs a script from the source tree's tools folder through bash, so the script needs no execute
// bit; the script's path goes first, then its own arguments.
Run runScript(const QString& script, const QStringList& arguments, const QProcessEnvironment& environment)
{
    return run(QStringLiteral("bash"), QStringList{QStringLiteral(KESTROVA_SOURCE_DIR "/tools/") + script} + arguments,
               environment);
}

// Every file under the folder, by its path inside it, with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& folder)
{
    // Keyed by the path relative to the folder, so two snapshots of the same home are equal only
    // when the same files hold the same bytes. Empty folders do not appear, because only files are
    // listed.
    QMap<QString, QByteArray> files;
    // Hidden entries are included so that files under dot folders such as .local/share are counted
    // too; without QDir::Hidden a file left behind there would go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is still recorded, with the bytes "unreadable", so its path
        // still counts as present.
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return files;
}

// A handler's library as Kestrova leaves it: the database with a course, its backup, the settings
// file naming the picture folder, and pictures in that folder, among them a fallback picture of
// their own.
void makeLibrary(const QString& programDir, const QString& pictureFolder)
{
    QVERIFY(QDir().mkpath(programDir));
    // Points the database, the backup and the settings at this folder; the guard below restores
    // the default however the function returns, including through a failed QVERIFY.
    setProgramFolderForTesting(programDir);
    const auto restore = qScopeGuard([] { setProgramFolderForTesting(QString()); });
    try {
        CourseDatabase courses;
        courses.open();
        QSqlQuery insert(courses.database());
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO Courses (Filename, ImagePath, Judge) VALUES (?, ?, ?)")));
        insert.addBindValue(QStringLiteral("Riverside Novice Standard.jpg"));
        // The full path inside the picture folder, naming the picture that is saved further down.
        insert.addBindValue(pictureFolder + QStringLiteral("/Riverside Novice Standard.jpg"));
        insert.addBindValue(QStringLiteral("A. Judge"));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    } catch (const AppError& error) {
        QFAIL(qPrintable(error.description()));
    }
    try {
        // The backup is copied only after the CourseDatabase of the first block has gone out of
        // scope.
        DatabaseBackup::copy(CourseDatabase::filePath(), programDir + QStringLiteral("/Courses1_bak.mdb"));
    } catch (const AppError& error) {
        QFAIL(qPrintable(error.description()));
    }

    // The global state is reset first so that nothing from an earlier row reaches the written
    // settings; only the three folders are set.
    shared = SharedState{};
    shared.AppPath = programDir;
    shared.ImagePath = pictureFolder;
    shared.FilePath = pictureFolder;
    QStringList failures;
    // WriteSettings reports its errors through the callback rather than by throwing, so they are
    // gathered here and shown together.
    WriteSettings([&failures](const AppError& error) { failures << error.description(); });
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));

    // The saved format follows the .jpg extension: a green image stands for the course picture, a
    // white one for the handler's own blank.jpg.
    QImage map(300, 200, QImage::Format_RGB32);
    map.fill(Qt::darkGreen);
    QVERIFY(QDir().mkpath(pictureFolder));
    QVERIFY(map.save(pictureFolder + QStringLiteral("/Riverside Novice Standard.jpg")));
    map.fill(Qt::white);
    QVERIFY(map.save(pictureFolder + QStringLiteral("/blank.jpg")));
}

// The words of an Exec line, unquoted as the desktop entry specification says: string escapes
// first, then double quotes with \" \` \$ \\ inside them.
QStringList execWords(const QString& value)
{
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            unescaped += next == QLatin1Char('s')   ? QStringLiteral(" ")
                         : next == QLatin1Char('n') ? QStringLiteral("\n")
                         : next == QLatin1Char('t') ? QStringLiteral("\t")
                         : next == QLatin1Char('r') ? QStringLiteral("\r")
                                                    : QString(next);
        } else {
            unescaped += value.at(i);
        }
    }
    // Second pass, the words: blanks outside double quotes split words, and inside quotes a
    // backslash takes the next character literally. Example: /t/a\sb becomes "/t/a b" after the
    // first pass and then two words, "/t/a" and "b"; the same path written in quotes stays one
    // word.
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped.at(i);
        if (quoted) {
            // Four backslashes in the file become two in the first pass and one here, which is how
            // a backslash in a quoted path must be written.
            if (c == QLatin1Char('\\') && i + 1 < unescaped.size()) {
                word += unescaped.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            // An opening quote starts a word even if nothing follows it, so "" yields one empty
            // word.
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ')) {
            // A word is added only if one was started, so runs of blanks give no empty words.
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    // %% is the entry's way of writing a literal %, as in the home named with 100%; it is undone
    // on each word after splitting.
    return words.replaceInStrings(QStringLiteral("%%"), QStringLiteral("%"));
}

// The value of a key of the entry's [Desktop Entry] group.
QString entryValue(const QString& entryPath, const QString& key)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Text mode drops the \r of CRLF line ends, so values come back without it.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Only the exact key followed by = matches, so Exec does not match TryExec and Name[de]
        // does not match Name. The first match in the whole file wins, whichever group it stands
        // in.
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    // Empty both for a missing key and for an unreadable file; the comparison that follows then
    // fails and shows the empty value.
    return QString();
}

} // namespace

// Each test works in a temporary home that reaches the scripts and programs only through HOME and
// XDG_DATA_HOME, so the real home of whoever runs it is left alone.
class TestDesktopInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installsForTheDesktopAndRemovesAllButTheLibrary_data()
    {
        QTest::addColumn<QString>("homeName");
        QTest::addColumn<QString>("pictureFolder"); // in the home folder; empty: no library yet
        QTest::addColumn<QString>("dataHome");      // XDG_DATA_HOME in the home folder; empty: unset

        // With no picture folder no library is made, so this row installs into and removes from a
        // bare home.
        QTest::newRow("a first installation") << "home" << "" << "";
        QTest::newRow("over a library with its pictures in the program folder") << "home" << "Kestrova/Data" << "";
        QTest::newRow("over a library with its pictures elsewhere")
            << "home" << "Pictures/Agility courses, 2026" << "";
        QTest::newRow("a home whose name has blanks") << "my home" << "Kestrova/Data" << "";
        // Quote, double quote, dollar, backquote, percent, ampersand and semicolon each need
        // escaping both in the shell and in the entry's Exec line; a slip in either shows up as a
        // script failure or a wrong Exec word.
        QTest::newRow("a home whose name the shell and the entry treat as special")
            << "O'Neil \"Rex\" $HOME `id` 100% & co; done" << "Kestrova/Data" << "";
        // The value is relative; the test turns it into a folder inside the home.
        QTest::newRow("the desktop's data in a folder of the user's choice")
            << "home" << "Kestrova/Data" << "desktop data";
    }
    void installsForTheDesktopAndRemovesAllButTheLibrary()
    {
        QFETCH(QString, homeName);
        QFETCH(QString, pictureFolder);
        QFETCH(QString, dataHome);

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // Every later path carries the row's home name, with whatever blanks and shell characters
        // it has.
        const QString home = temporary.filePath(homeName);
        QVERIFY(QDir().mkpath(home));
        const QString programDir = home + QStringLiteral("/Kestrova");
        // Where the scripts are expected to put the desktop's files: the XDG default, or the
        // folder the row chose.
        const QString dataDir = dataHome.isEmpty() ? home + QStringLiteral("/.local/share") : home + '/' + dataHome;
        const QProcessEnvironment environment = userEnvironment(home, dataHome.isEmpty() ? QString() : dataDir);

        if (!pictureFolder.isEmpty())
            makeLibrary(programDir, home + '/' + pictureFolder);
        // Taken before installing. When no library was made it is empty, and the final comparison
        // then demands that nothing at all is left in the home.
        const QMap<QString, QByteArray> library = filesUnder(home);

        const Run install = runScript(QStringLiteral("install.sh"), {QStringLiteral(KESTROVA_BUILD_DIR)}, environment);
        QVERIFY2(install.exitCode == 0, qPrintable(install.output + install.errors));

        // Installed over the library, which is as it was.
        const QMap<QString, QByteArray> installed = filesUnder(home);
        // Only the library's files are checked here: the install may add files, but must not
        // change or remove any of these.
        for (auto file = library.begin(); file != library.end(); ++file)
            QVERIFY2(installed.value(file.key()) == file.value(), qPrintable(file.key()));
        const QString program = programDir + QStringLiteral("/Kestrova");
        QVERIFY(QFileInfo(program).isExecutable());
        // The readers of the earlier program's libraries and of PDF files, where Kestrova looks
        // for them.
        QVERIFY(QFileInfo(programDir + QStringLiteral("/kestrova-jet-reader")).isExecutable());
        QVERIFY(QFileInfo(programDir + QStringLiteral("/kestrova-pdf-reader")).isExecutable());
        QVERIFY(QFile::exists(programDir + QStringLiteral("/manual/index.html")));

        // The menu entry passes the desktop's validator and starts the installed program.
        const QString entry = dataDir + QStringLiteral("/applications/") + desktopId + QStringLiteral(".desktop");
        const Run entryCheck = run(QStringLiteral("desktop-file-validate"), {entry}, environment);
        QVERIFY2(entryCheck.exitCode == 0 && entryCheck.output.isEmpty() && entryCheck.errors.isEmpty(),
                 qPrintable(entryCheck.output + entryCheck.errors));
        // Exec must unquote to exactly one word, the program's path, so no argument or field code
        // follows it.
        QCOMPARE(execWords(entryValue(entry, QStringLiteral("Exec"))), QStringList{program});
        // TryExec is not quoted, so undoing the doubled backslashes of the string escapes is all
        // that is needed.
        QCOMPARE(entryValue(entry, QStringLiteral("TryExec")).replace(QStringLiteral("\\\\"), QStringLiteral("\\")),
                 program);
        QCOMPARE(entryValue(entry, QStringLiteral("Icon")), desktopId);
        const QStringList keywords = entryValue(entry, QStringLiteral("Keywords")).split(QLatin1Char(';'));
        for (const QString& word : {QStringLiteral("agility"), QStringLiteral("course"), QStringLiteral("dog")})
            QVERIFY2(keywords.contains(word), qPrintable(word));
        // Starting the first word of Exec proves that the path in the entry reaches a working
        // program.
        const Run started = run(execWords(entryValue(entry, QStringLiteral("Exec"))).value(0),
                                {QStringLiteral("--version")}, environment);
        QCOMPARE(started.output.trimmed(), QStringLiteral("Kestrova " KESTROVA_TEST_VERSION));

        // The icon: the drawing and the theme's fixed sizes rendered from it.
        const QString theme = dataDir + QStringLiteral("/icons/hicolor/");
        QVERIFY(QFile::exists(theme + QStringLiteral("scalable/apps/") + desktopId + QStringLiteral(".svg")));
        for (const int size : iconSizes) {
            // A missing file gives a null image of size 0x0, which fails the size comparison
            // below.
            const QImage icon(theme + QStringLiteral("%1x%1/apps/").arg(size) + desktopId + QStringLiteral(".png"));
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY(!icon.allGray()); // drawn, not blank
        }

        // The AppStream description passes its validator; its screenshots are the manual's pictures.
        const QString metainfo = dataDir + QStringLiteral("/metainfo/") + desktopId + QStringLiteral(".metainfo.xml");
        // --no-net keeps the validator from checking the screenshot links and other URLs online,
        // so the test also runs without a network.
        const Run metainfoCheck = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo},
                                      environment);
        QVERIFY2(metainfoCheck.exitCode == 0, qPrintable(metainfoCheck.output + metainfoCheck.errors));
        QFile description(metainfo);
        QVERIFY(description.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(description.readAll());
        // The release entry must name the version this build was made with.
        QVERIFY(text.contains(QStringLiteral("<release version=\"" KESTROVA_TEST_VERSION "\"")));
        // Only the part after /manual/pictures/ is taken, so whatever address comes before it,
        // each screenshot must name a picture that the installed manual has.
        QRegularExpressionMatchIterator screenshots =
            QRegularExpression(QStringLiteral("<image>[^<]*/manual/pictures/([^<]+)</image>")).globalMatch(text);
        int screenshotCount = 0;
        for (; screenshots.hasNext(); ++screenshotCount) {
            const QString picture = screenshots.next().captured(1);
            QVERIFY2(QFile::exists(programDir + QStringLiteral("/manual/pictures/") + picture), qPrintable(picture));
        }
        // Without at least one match, an empty or renamed screenshot list would pass the loop
        // above unchecked.
        QVERIFY(screenshotCount > 0);

        // Removed: every file of the library is left byte for byte, and nothing else.
        const Run uninstall = runScript(QStringLiteral("uninstall.sh"), {}, environment);
        QVERIFY2(uninstall.exitCode == 0, qPrintable(uninstall.output + uninstall.errors));
        const QMap<QString, QByteArray> left = filesUnder(home);
        // The keys are compared first so that a failure lists the paths that differ; the full
        // comparison then covers the bytes.
        QCOMPARE(left.keys(), library.keys());
        QVERIFY(left == library);

        // It says where the library is.
        if (pictureFolder.isEmpty()) {
            QVERIFY2(uninstall.output.contains(QStringLiteral("no library")), qPrintable(uninstall.output));
            // With no library the program folder itself must be gone, not just left empty.
            QVERIFY(!QFileInfo::exists(programDir));
        } else {
            // The uninstaller is expected to list each kept path on a line of its own, indented by
            // two blanks, with the picture folder ending in a slash.
            for (const QString& kept : {programDir + QStringLiteral("/Courses1.mdb"), programDir + QStringLiteral("/Courses1_bak.mdb"),
                                        programDir + QStringLiteral("/Kestrova.cfg"), home + '/' + pictureFolder + '/'})
                QVERIFY2(uninstall.output.contains(QStringLiteral("  ") + kept + QLatin1Char('\n')),
                         qPrintable(uninstall.output));
        }
    }

    void installingAgainKeepsTheLibrary()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QProcessEnvironment environment = userEnvironment(home.path(), QString());
        const QString programDir = home.filePath(QStringLiteral("Kestrova"));

        const Run first = runScript(QStringLiteral("install.sh"), {QStringLiteral(KESTROVA_BUILD_DIR)}, environment);
        QVERIFY2(first.exitCode == 0, qPrintable(first.output + first.errors));
        // The fallback picture is the installer's until the handler puts their own in its place.
        makeLibrary(programDir, programDir + QStringLiteral("/Data"));
        // The snapshot also holds the installed program and the desktop files, so the second
        // install must leave those byte for byte as well, not only the library.
        const QMap<QString, QByteArray> before = filesUnder(home.path());

        const Run again = runScript(QStringLiteral("install.sh"), {QStringLiteral(KESTROVA_BUILD_DIR)}, environment);
        QVERIFY2(again.exitCode == 0, qPrintable(again.output + again.errors));
        QVERIFY(filesUnder(home.path()) == before);
    }

    // An odd choice of the handler's, still never a reason to lose a picture.
    void keepsPicturesKeptInTheManualsFolder()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QProcessEnvironment environment = userEnvironment(home.path(), QString());
        const QString programDir = home.filePath(QStringLiteral("Kestrova"));
        const Run install = runScript(QStringLiteral("install.sh"), {QStringLiteral(KESTROVA_BUILD_DIR)}, environment);
        QVERIFY2(install.exitCode == 0, qPrintable(install.output + install.errors));
        // The picture folder lies inside the installed manual folder.
        makeLibrary(programDir, programDir + QStringLiteral("/manual/my courses"));
        const QMap<QString, QByteArray> before = filesUnder(home.path());

        const Run uninstall = runScript(QStringLiteral("uninstall.sh"), {}, environment);
        QVERIFY2(uninstall.exitCode == 0, qPrintable(uninstall.output + uninstall.errors));
        const QMap<QString, QByteArray> after = filesUnder(home.path());
        // before.contains is needed because a path that was never made would compare two empty
        // values as equal.
        for (const QString& file : {QStringLiteral("Kestrova/Courses1.mdb"), QStringLiteral("Kestrova/Courses1_bak.mdb"),
                                    QStringLiteral("Kestrova/Kestrova.cfg"),
                                    QStringLiteral("Kestrova/manual/my courses/Riverside Novice Standard.jpg"),
                                    QStringLiteral("Kestrova/manual/my courses/blank.jpg")})
            QVERIFY2(before.contains(file) && after.value(file) == before.value(file), qPrintable(file));
        // The program and its two readers must still be removed, even though the folder they were
        // in stays.
        QVERIFY(!after.contains(QStringLiteral("Kestrova/Kestrova")));
        QVERIFY(!after.contains(QStringLiteral("Kestrova/kestrova-jet-reader")));
        QVERIFY(!after.contains(QStringLiteral("Kestrova/kestrova-pdf-reader")));
        // The notice that something is kept is expected on standard error.
        QVERIFY2(uninstall.errors.contains(QStringLiteral("is kept")), qPrintable(uninstall.errors));
    }

    void refusesWhatItCannotInstall_data()
    {
        QTest::addColumn<QString>("homeName");
        QTest::addColumn<QString>("buildFolder");
        QTest::addColumn<QString>("message");

        QTest::newRow("a build folder without Kestrova") << "home" << "nothing built" << "tools/start.sh";
        // CMake would take the backslash for a folder separator and install somewhere else.
        QTest::newRow("a home whose name has a backslash")
            << "back\\slash" << KESTROVA_BUILD_DIR << "has a backslash";
    }
    void refusesWhatItCannotInstall()
    {
        QFETCH(QString, homeName);
        QFETCH(QString, buildFolder);
        QFETCH(QString, message);

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QString home = temporary.filePath(homeName);
        QVERIFY(QDir().mkpath(home));
        // The build folder is resolved against the home: the first row gives a folder that does
        // not exist, while the second row's absolute build folder is used as it is.
        const Run install = runScript(QStringLiteral("install.sh"), {QDir(home).absoluteFilePath(buildFolder)},
                                      userEnvironment(home, QString()));
        QCOMPARE(install.exitCode, 1);
        QVERIFY2(install.errors.contains(message), qPrintable(install.errors));
        // Nothing may be written: no file anywhere under the temporary folder, and no entry beside
        // the home at its top.
        QVERIFY(filesUnder(temporary.path()).isEmpty());
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{homeName});
    }

    // The program answers these before it makes any window: with no display at all, a window
    // could not be opened and the program would end with Qt's message instead.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");

        // The version with its newline, so the output must hold the whole line.
        const QString version = QStringLiteral("Kestrova " KESTROVA_TEST_VERSION "\n");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "";
        // The usage line must name the program by the path it was started with, KESTROVA_PROGRAM
        // here.
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: " KESTROVA_PROGRAM " [options]" << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "--version" << "";
        QTest::newRow("help says where the library is") << QStringList{"--help"} << 0 << "Courses1.mdb" << "";
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << 1 << "" << "Unknown option 'bogus'";
        // Qt's own options are not taken: -platform is refused like any other unknown option.
        QTest::newRow("a Qt option") << QStringList{"-platform", "offscreen"} << 1 << "" << "Unknown option 'platform'";
        QTest::newRow("no help of Qt's options") << QStringList{"--help-all"} << 1 << "" << "Unknown option 'help-all'";
        // Arguments that are not options are refused as well.
        QTest::newRow("a file") << QStringList{"course.jpg"} << 1 << "" << "unexpected argument 'course.jpg'";
        QTest::newRow("the settings file is named") << QStringList{"--bogus"} << 1 << "" << "Kestrova.cfg";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, errors);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With the display variables and the platform choice gone, Qt has no display to use, so
        // any attempt to open a window would change the exit code or the errors.
        for (const QString& name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")})
            environment.remove(name);
        const Run answered = run(QStringLiteral(KESTROVA_PROGRAM), arguments, environment);
        QCOMPARE(answered.exitCode, exitCode);
        // An empty expected text means that stream must be empty; otherwise it only has to contain
        // the text, so several rows can check different parts of one answer.
        if (output.isEmpty())
            QVERIFY2(answered.output.isEmpty(), qPrintable(answered.output));
        else
            QVERIFY2(answered.output.contains(output), qPrintable(answered.output));
        if (errors.isEmpty())
            QVERIFY2(answered.errors.isEmpty(), qPrintable(answered.errors));
        else
            QVERIFY2(answered.errors.contains(errors), qPrintable(answered.errors));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestDesktopInstall)
#include "TestDesktopInstall.moc"
