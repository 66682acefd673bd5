// The settings file: whatever it holds is read without harm, and what was read, written and read
// again, gives the same values and the same file.
#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "app/SharedState.h"
#include "fuzz/FuzzSupport.h"

#include <array>

namespace {

std::array<QString, 10> settingValues()
{
    return {shared.AppPath,   shared.ImagePath, shared.FilePath, shared.CrunPath, shared.CdPath,
            shared.CdExt,     shared.VideoPath, shared.ClipExt,  shared.CourseDB, shared.PerfmDB};
}

QByteArray fileBytes()
{
    QFile file(settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeSettings()
{
    WriteSettings([](const AppError& error) {
        // Values read from the file were refused, so the file cannot give back what it held.
        std::fprintf(stderr, "settings not written: %s\n", error.what());
        std::abort();
    });
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::startQt();
    setProgramFolderForTesting(Fuzz::scratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::writeFile(settingsFilePath(), Fuzz::bytes(data, size));
    shared = SharedState{};
    ReadSettings();
    const std::array<QString, 10> read = settingValues();

    writeSettings();
    const QByteArray written = fileBytes();
    shared = SharedState{};
    ReadSettings();
    FUZZ_CHECK(settingValues() == read);

    writeSettings();
    FUZZ_CHECK(fileBytes() == written);
    return 0;
}
