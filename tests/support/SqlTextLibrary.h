#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

#include <sqlite3.h>

// A library written by SQL text straight through SQLite, as another program would make it,
// without any of Kestrova's own code.
inline void writeLibraryFromSql(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* message = nullptr;
    const int ran = opened == SQLITE_OK ? sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) : opened;
    const QString failure = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(ran));
    sqlite3_free(message);
    sqlite3_close(db);
    QVERIFY2(ran == SQLITE_OK, qPrintable(failure));
}

// The two tables as a library of version 1 holds them: no collation, no index, no version.
inline QByteArray versionOneTables()
{
    return "CREATE TABLE Courses (CourseId INTEGER PRIMARY KEY AUTOINCREMENT, Sanction TEXT, Lvl TEXT, "
           "Event TEXT, Judge TEXT, Club TEXT, Date TEXT, Facility TEXT, Ring_size TEXT, Surface TEXT, "
           "SCT_large TEXT, SCT_midi TEXT, SCT_mini TEXT, Yards_large TEXT, Yards_midi TEXT, Yards_mini TEXT, "
           "Qualify_large TEXT, Qualify_midi TEXT, Qualify_mini TEXT, Notes TEXT, Filename TEXT, FilePath TEXT, "
           "ImagePath TEXT, VideoPath TEXT, VideoVolume TEXT);\n"
           "CREATE TABLE DogData (Dog_name TEXT, Filename TEXT, Notes TEXT, Placement TEXT, Points TEXT, "
           "Time TEXT, Qualify TEXT);\n";
}

inline QByteArray fixtureText(const QString& name)
{
    QFile file(QStringLiteral(KESTROVA_TEST_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture %s", qPrintable(name));
    return file.readAll();
}
