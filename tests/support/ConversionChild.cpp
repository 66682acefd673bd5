// A process that converts a library of the earlier program and dies at a chosen point of it, as
// a killed Kestrova would:
//   conversion_child LIBRARY STEP    dies (without any clean-up) at the STEP-th progress call;
//   conversion_child LIBRARY count   converts, and prints how many progress calls that made.
#include "app/AppError.h"
#include "legacy/LibraryConversion.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString library = QString::fromLocal8Bit(argv[1]);
    const bool counting = qstrcmp(argv[2], "count") == 0;
    const long long dieAt = counting ? -1 : QByteArray(argv[2]).toLongLong();
    long long calls = 0;
    try {
        LibraryConversion::convert(library, QStringLiteral("Courses"), QStringLiteral("DogData"),
                                   [&](LibraryConversion::Stage, qint64, qint64) {
                                       if (++calls == dieAt)
                                           _exit(9);
                                       return true;
                                   });
    } catch (const AppError& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 4;
    }
    if (counting)
        std::printf("%lld\n", calls);
    return 0;
}
