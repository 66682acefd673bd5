/*
 * Builds SQL text by splicing values into fixed statements; each value passes through quoted()
 * first, while fieldSearch's column names and connector go in unchanged. Searches wrap the value
 * in % so LIKE finds it anywhere in the column; resultsForCourse compares Filename with =,
 * courseOfResult with LIKE and no %.
 */
#include "courses/CourseSql.h"

namespace CourseSql {

QString quoted(const QString& value)
{
    QString text = value;
    // SQLite reads a NUL as the end of the statement; nobody sees one in a box either.
    text.remove(QChar(0));
    // Example: O'Brien becomes O''Brien, which SQLite reads back as O'Brien between the quotes.
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString defaultCourseQuery()
{
    return QStringLiteral(
        "select Club,CourseId,Date,Event,Facility,Filename,FilePath,ImagePath,Judge,Lvl,Notes,"
        "Qualify_large,Qualify_midi,Qualify_mini,Ring_size,Sanction,SCT_large,SCT_midi,SCT_mini,"
        "Surface,Yards_large,Yards_midi,Yards_mini,VideoPath,VideoVolume from Courses Order by Filename");
}

QString resultsForCourse(const QString& filename)
{
    return QStringLiteral("select Dog_name,Filename,Notes,Placement,Points,Time,Qualify from DogData where (Filename = '")
        + quoted(filename) + QStringLiteral("')") + QStringLiteral(" Order by Dog_name");
}

QString allResultsByDog()
{
    return QStringLiteral("select Dog_name,Filename,Notes,Placement,Points,Time, Qualify from DogData Order by Dog_name");
}

QString courseOfResult(const QString& filename)
{
    // LIKE still treats _ and % in the name as wildcards and ignores case, so a_b.crs also finds
    // AXB.crs.
    return QStringLiteral("select * from Courses where Filename LIKE '") + quoted(filename) + QStringLiteral("' ");
}

QString fieldSearch(const QString& firstColumn, const QString& firstKeyword, const QString& connector,
                    const QString& secondColumn, const QString& secondKeyword)
{
    // Example: Judge, Smith, " OR ", Club, K9 gives select * from Courses where Judge LIKE
    // '%Smith%'  OR Club LIKE '%K9%'  Order by Filename.
    return QStringLiteral("select * from Courses where ") + firstColumn + QStringLiteral(" LIKE '%")
        + quoted(firstKeyword) + QStringLiteral("%' ") + connector + secondColumn + QStringLiteral(" LIKE '%")
        + quoted(secondKeyword) + QStringLiteral("%'  Order by Filename");
}

QString notesSearch(const QString& phrase)
{
    return QStringLiteral("select * from Courses where Notes") + QStringLiteral(" LIKE '%") + quoted(phrase)
        + QStringLiteral("%' OR  Notes ") + QStringLiteral(" LIKE '%") + quoted(phrase)
        + QStringLiteral("%'  Order by Filename");
}

QString dogSearch(const QString& name)
{
    return QStringLiteral("select * from DogData where Dog_name LIKE '%") + quoted(name) + QStringLiteral("%' ")
        + QStringLiteral("OR Dog_name LIKE '%") + quoted(name) + QStringLiteral("%'");
}

}
