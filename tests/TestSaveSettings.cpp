#include "app/Prompts.h"
#include "app/SaveSettings.h"
#include "support/TempProgramFolder.h"

#include <QtTest>

class TestSaveSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Prompts::startAnswering();
        Prompts::clearRecord();
    }

    void savesWithoutAWord()
    {
        TempProgramFolder folder;
        shared.ImagePath = QStringLiteral("/home/handler/Course maps, 2007");
        QVERIFY(saveSettings(nullptr));
        QVERIFY(Prompts::shownMessages().isEmpty());
        QVERIFY(folder.readFile(QStringLiteral("Kestrova.cfg")).contains("\"/home/handler/Course maps, 2007\"\r\n"));
    }

    void eachFailedStepIsShownWithItsNumber()
    {
        TempProgramFolder folder;
        folder.writeFile(QStringLiteral("not a folder"), "a file");
        setProgramFolderForTesting(folder.filePath(QStringLiteral("not a folder")));
        QVERIFY(!saveSettings(nullptr));

        // The open fails, then each of the eleven lines.
        const QList<Prompts::Shown> shown = Prompts::shownMessages();
        QCOMPARE(shown.size(), 12);
        for (const Prompts::Shown& message : shown) {
            QVERIFY2(message.title.startsWith(QStringLiteral("Error  ")), qPrintable(message.title));
            QVERIFY(message.title.mid(7).toLong() != 0);
            QVERIFY(message.text.contains(QStringLiteral("Kestrova.cfg")));
        }
    }
};

QTEST_MAIN(TestSaveSettings)
#include "TestSaveSettings.moc"
