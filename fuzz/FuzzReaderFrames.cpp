// The program's reading of the frames the Jet reader child writes: a child that a damaged file
// took over may send anything, and it ends in a message, never in a fault of the program.
#include "app/AppError.h"
#include "fuzz/FuzzSupport.h"
#include "legacy/FrameReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LegacyReader::Handlers handlers;
    qint64 seen = 0;
    handlers.table = [&seen](const LegacyReader::Table& table) { seen += table.columns.size() + table.name.size(); };
    handlers.row = [&seen](const LegacyReader::Row& row) {
        for (int column = 0; column < row.size(); ++column)
            seen += row.bytes(column).size();
    };
    handlers.badRow = [&seen](qint64 number, const QString& why) { seen += number + why.size(); };
    handlers.tableEnd = [&seen](qint64 rows) { seen += rows; };

    // The output arrives in pieces of any size: the first byte says where it is cut.
    const qsizetype cut = size > 0 ? qsizetype(data[0]) % qsizetype(size) : 0;
    LegacyReader::FrameReader frames(QStringLiteral("library.mdb"), handlers);
    try {
        frames.add(QByteArray(reinterpret_cast<const char*>(data), cut));
        frames.add(QByteArray(reinterpret_cast<const char*>(data) + cut, qsizetype(size) - cut));
    } catch (const AppError& error) {
        FUZZ_CHECK(error.number() == LegacyReader::ErrCannotRead);
    }
    return 0;
}
