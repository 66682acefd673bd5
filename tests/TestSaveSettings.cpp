/*
 * Tests saveSettings, which writes the settings into Kestrova.cfg in the program folder. One test
 * shows a good save writes the file quietly. The other shows a save that cannot even open the file
 * still tries every line and shows each failure as its own numbered message. Prompts keeps a
 * record of the messages shown, and the tests read that record back.
 */
#include "app/Prompts.h"
#include "app/SaveSettings.h"
#include "app/Settings.h"
#include "support/TempProgramFolder.h"

#include <QtTest>

#include <vector>

class TestSaveSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test starts with prompts answered and an empty record, so counts such as the twelve
        // below begin at zero.
        Prompts::startAnswering();
        Prompts::clearRecord();
    }

    void savesWithoutAWord()
    {
        TempProgramFolder folder;
        // A path with spaces and a comma; the file must hold it in double quotes, ending in CR LF.
        shared.ImagePath = QStringLiteral("/home/handler/Course maps, 2007");
        QVERIFY(saveSettings(nullptr));
        QVERIFY(Prompts::shownMessages().isEmpty());
        QVERIFY(folder.readFile(QStringLiteral("Kestrova.cfg")).contains("\"/home/handler/Course maps, 2007\"\r\n"));
    }

    // Each failure is shown with its own description under its own number: the open fails
    // because the program folder is a file (76), then each of the eleven lines (52).
    void eachFailedStepIsShownWithItsNumber()
    {
        TempProgramFolder folder;
        folder.writeFile(QStringLiteral("not a folder"), "a file");
        // The program folder is set to the path of a plain file, so the settings file under it can
        // never be opened.
        setProgramFolderForTesting(folder.filePath(QStringLiteral("not a folder")));
        std::vector<AppError> failures;
        // Each AppError passed to this callback is kept, so the numbers and descriptions can be
        // matched one for one against the messages shown.
        WriteSettings([&failures](const AppError& failure) { failures.push_back(failure); });
        QVERIFY(!saveSettings(nullptr));

        const QList<Prompts::Shown> shown = Prompts::shownMessages();
        QCOMPARE(shown.size(), 12);
        QCOMPARE(int(failures.size()), 12);
        for (int step = 0; step < 12; ++step) {
            // Step 0 is the failed open (76); steps 1 to 11 are the lines that could not be
            // written (52).
            const long number = step == 0 ? 76 : 52;
            QCOMPARE(failures[size_t(step)].number(), number);
            // The title is "Error", two spaces, then the number, for example "Error  52".
            QCOMPARE(shown[step].title, QStringLiteral("Error  %1").arg(number));
            QCOMPARE(shown[step].text, failures[size_t(step)].description());
            QVERIFY2(shown[step].text.contains(QStringLiteral("Kestrova.cfg")), qPrintable(shown[step].text));
        }
        QVERIFY2(shown[0].text.contains(QStringLiteral("does not exist")), qPrintable(shown[0].text));
        QVERIFY2(shown[11].text.contains(QStringLiteral("line 11 ")), qPrintable(shown[11].text));
    }
};

QTEST_MAIN(TestSaveSettings)
#include "TestSaveSettings.moc"
