// The check of a statement typed into the SQL box: what follows the first statement is dropped
// only when it runs nothing, against a real library.
#include "app/ProgramFolder.h"
#include "courses/CourseDatabase.h"
#include "courses/StatementText.h"
#include "fuzz/FuzzSupport.h"

#include <memory>

namespace {

CourseDatabase* library = nullptr;

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::startQt();
    setProgramFolderForTesting(Fuzz::scratchFolder());
    static CourseDatabase database;
    database.open();
    FUZZ_CHECK(database.isOpen());
    library = &database;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(Fuzz::view(data, size));
    const QString kept = withoutEmptyTail(library->database(), sql);
    FUZZ_CHECK(sql.startsWith(kept));
    FUZZ_CHECK(kept.isEmpty() == sql.isEmpty());
    return 0;
}
