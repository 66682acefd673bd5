// Another program using an SQLite database, for the tests that need a second process on the
// course database (SQLite's locks are the file system's, held per process).
//
//   other_program read <database>
//       begins a read transaction and reads, writes "reading" on its output, and holds the
//       transaction until its input gives a line or ends; then ends it and exits with 0.
//   other_program die-changing <database>
//       begins a change large enough that SQLite writes part of it into the file, then is killed
//       in the middle of it: its journal is left beside the database.
//
// Any failure exits with 1 and SQLite's message on the error output.

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int fail(sqlite3* db)
{
    std::fprintf(stderr, "other_program: %s\n", db ? sqlite3_errmsg(db) : "cannot open the database");
    return 1;
}

int holdRead(sqlite3* db)
{
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db);
    std::printf("reading\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db);
    return 0;
}

int dieChanging(sqlite3* db)
{
    // A small page cache spills the change into the database file before it is committed.
    const char* change = "PRAGMA cache_size = 10;"
                         "BEGIN;"
                         "UPDATE Courses SET Notes = 'half made';"
                         "CREATE TABLE HalfMade (x);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                         "INSERT INTO HalfMade SELECT randomblob(1000) FROM n;";
    if (sqlite3_exec(db, change, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(db);
    std::raise(SIGKILL);
    return 1;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: other_program read|die-changing <database>\n");
        return 2;
    }
    const bool reading = std::strcmp(argv[1], "read") == 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[2], &db, reading ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(db);
    const int status = reading ? holdRead(db) : dieChanging(db);
    sqlite3_close(db);
    return status;
}
