#include "app/AppError.h"
#include "legacy/FrameReader.h"
#include "legacy/ReaderFrames.h"

#include <QtEndian>
#include <QtTest>

namespace {

QByteArray number(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

QByteArray field(const QByteArray& value)
{
    return number(quint32(value.size())) + value;
}

QByteArray frame(char kind, const QList<QByteArray>& fields)
{
    QByteArray body(1, kind);
    for (const QByteArray& value : fields)
        body += field(value);
    return number(quint32(body.size())) + body;
}

}

// The program's reading of what the Jet reader child writes, which is read as coming from
// outside: a child that a damaged file took over may send anything.
class TestReaderFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeFramesAreHandedOn()
    {
        LegacyReader::Handlers handlers;
        QList<LegacyReader::Table> tables;
        QList<QByteArray> values;
        qint64 ended = -1;
        handlers.table = [&](const LegacyReader::Table& table) { tables.append(table); };
        handlers.row = [&](const LegacyReader::Row& row) {
            for (int i = 0; i < row.size(); ++i)
                values.append(row.bytes(i));
        };
        handlers.tableEnd = [&](qint64 rows) { ended = rows; };
        const QByteArray output = frame(ReaderFrames::Table, {"Courses", "1", "Name", "10"})
            + frame(ReaderFrames::Row, {"Jumpers 3"}) + frame(ReaderFrames::TableEnd, {"1"});

        LegacyReader::FrameReader frames(QStringLiteral("library.mdb"), handlers);
        // Cut in the middle of a length: the rest of the frame comes with the next piece.
        frames.add(output.left(2));
        frames.add(output.mid(2));

        QCOMPARE(tables.size(), 1);
        QCOMPARE(tables.first().name, QStringLiteral("Courses"));
        QCOMPARE(tables.first().columns.size(), 1);
        QCOMPARE(values, QList<QByteArray>{"Jumpers 3"});
        QCOMPARE(ended, 1);
        QVERIFY(frames.atFrameBoundary());
    }

    // A frame with fewer fields than its kind carries is damaged, never read beyond its fields.
    // The first rows are inputs the fuzz target fuzz_reader_frames found.
    void framesShortOfFieldsAreDamaged_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("end of table, no count") << QByteArray("\x01\0\0\0E", 5);
        QTest::newRow("table, no name") << frame(ReaderFrames::Table, {});
        QTest::newRow("table, no row count") << frame(ReaderFrames::Table, {"Courses"});
        QTest::newRow("bad row, no number") << frame(ReaderFrames::BadRow, {});
        QTest::newRow("bad row, no reason") << frame(ReaderFrames::BadRow, {"3"});
        QTest::newRow("error, no sentence") << frame(ReaderFrames::Error, {});
    }
    void framesShortOfFieldsAreDamaged()
    {
        QFETCH(QByteArray, output);
        LegacyReader::Handlers handlers;
        bool handedOn = false;
        handlers.table = [&](const LegacyReader::Table&) { handedOn = true; };
        handlers.badRow = [&](qint64, const QString&) { handedOn = true; };
        handlers.tableEnd = [&](qint64) { handedOn = true; };
        LegacyReader::FrameReader frames(QStringLiteral("library.mdb"), handlers);
        try {
            frames.add(output);
            QFAIL("a damaged frame was read");
        } catch (const AppError& error) {
            QCOMPARE(error.number(), LegacyReader::ErrCannotRead);
            QCOMPARE(error.description(), QStringLiteral("library.mdb could not be read: the reader sent a damaged record."));
        }
        QVERIFY(!handedOn);
        QVERIFY(frames.error().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReaderFrames)
#include "TestReaderFrames.moc"
