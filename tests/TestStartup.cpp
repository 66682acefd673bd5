#include <QtTest>
class TestStartup : public QObject { Q_OBJECT private Q_SLOTS: void nothing() { QVERIFY(true); } };
QTEST_MAIN(TestStartup)
#include "TestStartup.moc"
