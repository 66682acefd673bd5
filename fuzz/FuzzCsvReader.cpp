// The CSV reader with its formula guard: any file is read or refused with a reason, and the guard
// takes off exactly the quote it adds.
#include "app/AppError.h"
#include "csv/CsvReader.h"
#include "csv/FormulaGuard.h"
#include "fuzz/FuzzSupport.h"

namespace {

void checkGuard(const QString& value)
{
    FUZZ_CHECK(FormulaGuard::unguarded(FormulaGuard::guarded(value)) == value);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = Fuzz::scratchFolder() + QStringLiteral("/results.csv");
    Fuzz::writeFile(file, Fuzz::bytes(data, size));
    checkGuard(QString::fromUtf8(Fuzz::view(data, size)));
    try {
        const CsvTable table = CsvReader::read(file);
        for (const QString& name : table.header)
            checkGuard(name);
        for (const CsvRow& row : table.rows) {
            FUZZ_CHECK(row.values.size() == table.header.size());
            FUZZ_CHECK(row.line >= 1);
            for (const QVariant& value : row.values) {
                if (!value.isNull())
                    checkGuard(value.toString());
            }
        }
        for (const CsvRefusal& refusal : table.refused)
            FUZZ_CHECK(refusal.line >= 1 && !refusal.reason.isEmpty());
    } catch (const AppError& error) {
        FUZZ_CHECK(!error.description().isEmpty());
    }
    return 0;
}
