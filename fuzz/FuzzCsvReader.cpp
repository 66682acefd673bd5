// The CSV reader with its formula guard: any file is read or refused with a reason, and the guard
// takes off exactly the quote it adds.
#include "app/AppError.h"
#include "csv/CsvReader.h"
#include "csv/FormulaGuard.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The guard must undo exactly what it adds: guarding a value and then unguarding it gives the same
// value back, whatever it held.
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
    // The reader takes a path, so each input is first written over the same scratch file.
    const QString file = Fuzz::scratchFolder() + QStringLiteral("/results.csv");
    Fuzz::writeFile(file, Fuzz::bytes(data, size));
    // The whole input is also tried as one value, whether or not it reads as CSV.
    checkGuard(QString::fromUtf8(Fuzz::view(data, size)));
    try {
        CsvReader::Kept kept;
        kept.rows = 20;
        kept.refused = 20;
        kept.valueLength = 500;
        qint64 handedOver = 0;
        // Every row read is passed to this callback in batches, including rows beyond those the
        // table keeps.
        const CsvTable table = CsvReader::read(file, kept, {}, [&handedOver](const QVector<CsvRow>& batch) {
            for (const CsvRow& row : batch) {
                FUZZ_CHECK(row.line >= 1);
                for (const QVariant& value : row.values) {
                    if (!value.isNull())
                        checkGuard(value.toString());
                }
            }
            handedOver += batch.size();
        });
        for (const QString& name : table.header)
            checkGuard(name);
        FUZZ_CHECK(table.rows.size() <= kept.rows && table.refused.size() <= kept.refused);
        // With 50 rows read, 50 are handed over and rowCount is 50, while the table keeps only 20.
        FUZZ_CHECK(handedOver == table.rowCount && table.rowCount >= table.rows.size());
        for (const CsvRow& row : table.rows)
            FUZZ_CHECK(row.values.size() == table.header.size());
        for (const CsvRefusal& refusal : table.refused)
            FUZZ_CHECK(refusal.line >= 1 && !refusal.reason.isEmpty());
    } catch (const AppError& error) {
        // A refused file must still give a reason.
        FUZZ_CHECK(!error.description().isEmpty());
    }
    return 0;
}
