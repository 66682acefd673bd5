// tools/sanitizer-reports.sh, which tells tools/test.sh --sanitize whether the processes of a run
// reported anything: a real report fails the run, a runtime's warning is printed and passes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The options the run gave (tools/test.sh's), with the reports sent into folder instead.
QString optionsInto(const char* variable, const QString& folder, const QString& name)
{
    // Starts from whatever the enclosing run put in the variable, such as tools/test.sh's options;
    // it is empty when the variable is unset.
    QString options = qEnvironmentVariable(variable);
    // Drops any log_path the run gave, whether it is first or follows a colon, so the one appended
    // below is the only one left; for example "a=1:log_path=/x:b=2" becomes "a=1:b=2".
    options.remove(QRegularExpression(QStringLiteral("(^|:)log_path=[^:]*")));
    // A colon separates the kept options from the new one, but only when options remain and none
    // already ends them; an empty result gives just "log_path=<folder>/asan".
    if (!options.isEmpty() && !options.endsWith(QLatin1Char(':')))
        options += QLatin1Char(':');
    return options + QStringLiteral("log_path=") + QDir(folder).filePath(name);
}

}

// Runs tools/sanitizer-reports.sh over a temporary folder of reports, then checks its exit code
// and the fragments it printed.
class TestSanitizerReports : public QObject
{
    Q_OBJECT

private slots:
    void judgesTheReportsOfARun_data()
    {
        QTest::addColumn<QString>("child");       // what a child process does; none when empty
        QTest::addColumn<QByteArray>("written");  // a report file's content, written beside
        // The exit code expected from the script: 0 for a passing run, 1 for a failing one.
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("said");
        const QByteArray tracer = "==4711==Unable to get registers from thread 4713.\n";
        QTest::newRow("the tracer's warning alone") << QString() << tracer << 0
                                                    << QStringList{"Unable to get registers from thread 4713."};
        // An empty report file is neither a report nor a warning, so the run passes and nothing in
        // particular has to be printed.
        QTest::newRow("an empty file") << QString() << QByteArray("") << 0 << QStringList();
        QTest::newRow("a leak") << "leak" << QByteArray() << 1
                                << QStringList{"ERROR: LeakSanitizer: detected memory leaks", "SUMMARY:"};
        // A warning in one file must not hide a real report made in the same folder.
        QTest::newRow("a leak beside the tracer's warning")
            << "leak" << tracer << 1
            << QStringList{"ERROR: LeakSanitizer: detected memory leaks", "Unable to get registers from thread 4713."};
        QTest::newRow("undefined behaviour") << "overflow" << QByteArray() << 1
                                             << QStringList{"runtime error: signed integer overflow"};
    }

    void judgesTheReportsOfARun()
    {
        QFETCH(QString, child);
        QFETCH(QByteArray, written);
        QFETCH(int, status);
        QFETCH(QStringList, said);
#ifndef KESTROVA_SANITIZE_BUILD
        // Without the sanitizer build no child can report, so rows with a child are skipped; rows
        // that only write a file still run.
        if (!child.isEmpty())
            QSKIP("Only a build under the sanitizers (tools/test.sh --sanitize) makes real reports.");
#endif
        QTemporaryDir reports;
        QVERIFY(reports.isValid());
        // A null array writes no file, while the empty but non-null array of "an empty file"
        // writes a file of zero bytes.
        if (!written.isNull()) {
            QFile file(reports.filePath(QStringLiteral("asan.4711")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A short write would leave the script reading less than the row meant it to.
            QCOMPARE(file.write(written), written.size());
        }
        if (!child.isEmpty()) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Each runtime writes into the temporary folder under its own prefix and keeps the
            // run's other options.
            environment.insert(QStringLiteral("ASAN_OPTIONS"), optionsInto("ASAN_OPTIONS", reports.path(), "asan"));
            environment.insert(QStringLiteral("UBSAN_OPTIONS"), optionsInto("UBSAN_OPTIONS", reports.path(), "ubsan"));
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(REPORTING_CHILD), {child});
            QVERIFY(process.waitForFinished(60000));
            // A child that ended with 0 would mean no report was made, so the script's verdict
            // would prove nothing.
            QVERIFY2(process.exitCode() != 0, "the sanitizers let the child end well");
        }

        QProcess judge;
        // Merged so that each expected fragment is found whichever stream the script printed it
        // on.
        judge.setProcessChannelMode(QProcess::MergedChannels);
        judge.start(QStringLiteral("bash"), {QStringLiteral(SANITIZER_REPORTS), reports.path()});
        QVERIFY(judge.waitForFinished(60000));
        const QString output = QString::fromUtf8(judge.readAll());
        // A crashed script fails the row even if its code happened to match; on failure the
        // script's output is shown.
        QVERIFY2(judge.exitStatus() == QProcess::NormalExit && judge.exitCode() == status, qPrintable(output));
        // Each fragment only has to appear somewhere in the output, in any order.
        for (const QString& words : said)
            QVERIFY2(output.contains(words), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestSanitizerReports)
#include "TestSanitizerReports.moc"
