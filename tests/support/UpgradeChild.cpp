// A process that upgrades a library and dies at a chosen point of it, as a killed Kestrova would:
//   upgrade_child LIBRARY STEPS   dies (without any clean-up) after SQLite has run STEPS
//                                 instructions on the upgrading connection;
//   upgrade_child LIBRARY count   upgrades, and prints how many instructions that took.
#include "app/AppError.h"
#include "dogs/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int stepsPerCall = 50;
long long stepsRun = 0;
long long dieAfter = -1;

int countStep(void*)
{
    stepsRun += stepsPerCall;
    if (dieAfter >= 0 && stepsRun >= dieAfter)
        _exit(9);
    return 0;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool counting = qstrcmp(argv[2], "count") == 0;
    if (!counting)
        dieAfter = QByteArray(argv[2]).toLongLong();
    int result = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("child"));
        db.setDatabaseName(path);
        if (!db.open())
            return 3;
        const QVariant handle = db.driver()->handle();
        sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
        sqlite3_progress_handler(connection, stepsPerCall, &countStep, nullptr);
        try {
            SchemaUpgrade::upgrade(db, path);
        } catch (const AppError& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            result = 4;
        }
        sqlite3_progress_handler(connection, 0, nullptr, nullptr);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("child"));
    if (counting)
        std::printf("%lld\n", stepsRun);
    return result;
}
