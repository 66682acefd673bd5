/*
 * Checks the exact text of the SQL statements CourseSql builds, both the fixed ones and those with
 * a value spliced into a quoted literal. In spliced values each single quote is doubled, so
 * O'Neill becomes O''Neill. Spaces, line breaks, brackets and the LIKE characters % and _ pass
 * through unchanged, and NUL characters are dropped. Each table of cases is run by the test
 * function with the same name minus _data.
 */
#include "courses/CourseSql.h"

#include <QtTest>

// The SQL texts are compared character for character: the windows and the handlers' saved
// statements rely on their exact spacing.
class TestCourseSql : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixedStatements()
    {
        // The default course query names its columns and orders by Filename. allResultsByDog reads
        // DogData by dog name and has a space before Qualify that resultsForCourse's column list
        // lacks.
        QCOMPARE(CourseSql::defaultCourseQuery(),
                 QStringLiteral("select Club,CourseId,Date,Event,Facility,Filename,FilePath,ImagePath,Judge,Lvl,Notes,"
                                "Qualify_large,Qualify_midi,Qualify_mini,Ring_size,Sanction,SCT_large,SCT_midi,"
                                "SCT_mini,Surface,Yards_large,Yards_midi,Yards_mini,VideoPath,VideoVolume from Courses "
                                "Order by Filename"));
        QCOMPARE(CourseSql::allResultsByDog(),
                 QStringLiteral("select Dog_name,Filename,Notes,Placement,Points,Time, Qualify from DogData "
                                "Order by Dog_name"));
    }

    void splicedStatements_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");

        // resultsForCourse matches the file name exactly, with = inside brackets.
        QTest::newRow("results of a course")
            << CourseSql::resultsForCourse(QStringLiteral("jumpers 1.jpg"))
            << QStringLiteral("select Dog_name,Filename,Notes,Placement,Points,Time,Qualify from DogData where "
                              "(Filename = 'jumpers 1.jpg') Order by Dog_name");
        QTest::newRow("results of a course, quote doubled")
            << CourseSql::resultsForCourse(QStringLiteral("O'Neill's.jpg"))
            << QStringLiteral("select Dog_name,Filename,Notes,Placement,Points,Time,Qualify from DogData where "
                              "(Filename = 'O''Neill''s.jpg') Order by Dog_name");
        // courseOfResult uses LIKE with no added % and ends with a space. A lone quote becomes
        // two, which with the literal's own quotes makes four in a row.
        QTest::newRow("course of a result")
            << CourseSql::courseOfResult(QStringLiteral("std_2.gif"))
            << QStringLiteral("select * from Courses where Filename LIKE 'std_2.gif' ");
        QTest::newRow("course of a result, quote doubled")
            << CourseSql::courseOfResult(QStringLiteral("'"))
            << QStringLiteral("select * from Courses where Filename LIKE '''' ");

        // fieldSearch wraps each keyword in % on both sides and joins the two conditions with the
        // given connective. That connective brings its own spaces, hence the doubled spaces around
        // AND.
        QTest::newRow("fields, AND")
            << CourseSql::fieldSearch(QStringLiteral("Event"), QStringLiteral("Jumpers"), QStringLiteral(" AND "),
                                      QStringLiteral("Surface"), QStringLiteral("grass"))
            << QStringLiteral("select * from Courses where Event LIKE '%Jumpers%'  AND Surface LIKE '%grass%'  "
                              "Order by Filename");
        // An empty keyword still yields a condition, LIKE '%%'.
        QTest::newRow("fields, OR, empty second keyword")
            << CourseSql::fieldSearch(QStringLiteral("Sanction"), QStringLiteral("AKC"), QStringLiteral(" OR "),
                                      QStringLiteral("Sanction"), QString())
            << QStringLiteral("select * from Courses where Sanction LIKE '%AKC%'  OR Sanction LIKE '%%'  "
                              "Order by Filename");
        // Every quote in the second keyword is doubled, so the whole value stays one literal; its
        // _ and % are kept as typed.
        QTest::newRow("fields, quotes and wildcards")
            << CourseSql::fieldSearch(QStringLiteral("Judge"), QStringLiteral("O'Neill"), QStringLiteral(" OR "),
                                      QStringLiteral("Club"), QStringLiteral("x' OR 'a'='a_%"))
            << QStringLiteral("select * from Courses where Judge LIKE '%O''Neill%'  OR Club LIKE "
                              "'%x'' OR ''a''=''a_%%'  Order by Filename");
        QTest::newRow("fields, spaces kept")
            << CourseSql::fieldSearch(QStringLiteral("Club"), QStringLiteral(" two  words "), QStringLiteral(" AND "),
                                      QStringLiteral("Lvl"), QStringLiteral("(keyword)"))
            << QStringLiteral("select * from Courses where Club LIKE '% two  words %'  AND Lvl LIKE '%(keyword)%'  "
                              "Order by Filename");

        // notesSearch writes the same Notes condition twice, joined by OR, and its uneven spacing
        // is fixed here as it stands.
        QTest::newRow("notes")
            << CourseSql::notesSearch(QStringLiteral("weave entry"))
            << QStringLiteral("select * from Courses where Notes LIKE '%weave entry%' OR  Notes  LIKE "
                              "'%weave entry%'  Order by Filename");
        QTest::newRow("notes, quote doubled and line break kept")
            << CourseSql::notesSearch(QStringLiteral("dog's\nline"))
            << QStringLiteral("select * from Courses where Notes LIKE '%dog''s\nline%' OR  Notes  LIKE "
                              "'%dog''s\nline%'  Order by Filename");
        QTest::newRow("notes, empty")
            << CourseSql::notesSearch(QString())
            << QStringLiteral("select * from Courses where Notes LIKE '%%' OR  Notes  LIKE '%%'  Order by Filename");

        QTest::newRow("dog")
            << CourseSql::dogSearch(QStringLiteral("Rex"))
            << QStringLiteral("select * from DogData where Dog_name LIKE '%Rex%' OR Dog_name LIKE '%Rex%'");
        QTest::newRow("dog, quote doubled")
            << CourseSql::dogSearch(QStringLiteral("O'Neill's Fly"))
            << QStringLiteral("select * from DogData where Dog_name LIKE '%O''Neill''s Fly%' OR Dog_name LIKE "
                              "'%O''Neill''s Fly%'");
    }

    // A NUL cannot stand in a statement's text, and cannot be seen in a box: it is dropped.
    void nulCharactersAreDropped_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        // A one-character string holding U+0000.
        const QString nul(QChar(0));

        QTest::newRow("field keyword")
            << CourseSql::fieldSearch(QStringLiteral("Event"), QStringLiteral("Jump") + nul + QStringLiteral("ers"),
                                      QStringLiteral(" OR "), QStringLiteral("Club"), nul)
            << QStringLiteral("select * from Courses where Event LIKE '%Jumpers%'  OR Club LIKE '%%'  Order by Filename");
        QTest::newRow("notes phrase")
            << CourseSql::notesSearch(nul + QStringLiteral("weave") + nul)
            << QStringLiteral("select * from Courses where Notes LIKE '%weave%' OR  Notes  LIKE '%weave%'  "
                              "Order by Filename");
        QTest::newRow("dog name")
            << CourseSql::dogSearch(QStringLiteral("Re") + nul + QStringLiteral("x"))
            << QStringLiteral("select * from DogData where Dog_name LIKE '%Rex%' OR Dog_name LIKE '%Rex%'");
        QTest::newRow("file name of a course")
            << CourseSql::resultsForCourse(QStringLiteral("O'Neill") + nul + QStringLiteral(".jpg"))
            << QStringLiteral("select Dog_name,Filename,Notes,Placement,Points,Time,Qualify from DogData where "
                              "(Filename = 'O''Neill.jpg') Order by Dog_name");
        // Two NULs in a row are both dropped, which joins a to b.gif.
        QTest::newRow("file name of a result")
            << CourseSql::courseOfResult(QStringLiteral("a") + nul + nul + QStringLiteral("b.gif"))
            << QStringLiteral("select * from Courses where Filename LIKE 'ab.gif' ");
    }
    void nulCharactersAreDropped()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    void splicedStatements()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }
};

// Only string building is tested, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestCourseSql)
#include "TestCourseSql.moc"
