#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One connection to Courses1.mdb in the program folder. Each records window holds its own.
// A missing (or zero-length) file is created with both tables; a file that is not a SQLite
// database is never written to: opening throws AppError saying what the file is.
class CourseDatabase
{
public:
    CourseDatabase();
    ~CourseDatabase();
    CourseDatabase(const CourseDatabase&) = delete;
    CourseDatabase& operator=(const CourseDatabase&) = delete;

    // Throws AppError when the file cannot be used; the connection then stays closed.
    void open();
    bool isOpen() const;
    QSqlDatabase database() const;

    static QString filePath();

    // The library at path is one of the earlier Windows program that could not be converted just
    // now: opening it says so, rather than that it is offered for conversion.
    static void noteNotConverted(const QString& path);

    // The columns of the two tables, in their order (Courses' key first).
    static QStringList courseColumns();
    static QStringList dogColumns();
    // Makes both tables in an empty database, at the first schema version. Throws AppError.
    static void createSchema(QSqlDatabase& db, const QString& path);

private:
    QString m_connectionName;
};
