// Linked into every program of the sanitizer build (tools/test.sh --sanitize). GCC's
// UndefinedBehaviorSanitizer runtime, loaded beside AddressSanitizer's, never takes up the
// log_path of UBSAN_OPTIONS: its reports go to standard error alone, where the report of a child
// process whose parent expects it to fail (a reader of damaged files, say) is read and let go.
// Handing it the path at start puts them in the report folder, where tools/sanitizer-reports.sh
// finds them.
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The last log_path in the options, split as the sanitizers split them; empty without one.
std::string logPath(const char* options)
{
    std::string path;
    const char* separators = " ,:\t\r\n";
    for (const char* at = options; *at;) {
        const std::size_t length = std::strcspn(at, separators);
        const std::string option(at, length);
        if (option.compare(0, 9, "log_path=") == 0)
            path = option.substr(9);
        at += length;
        if (*at)
            ++at;
    }
    return path;
}

// The loaded runtime's own file name, found among the loaded objects.
int findRuntime(dl_phdr_info* info, std::size_t, void* found)
{
    if (info->dlpi_name && std::strstr(info->dlpi_name, "libubsan.so")) {
        *static_cast<std::string*>(found) = info->dlpi_name;
        return 1;
    }
    return 0;
}

__attribute__((constructor)) void sendUbsanReportsToLogPath()
{
    const char* options = std::getenv("UBSAN_OPTIONS");
    const std::string path = options ? logPath(options) : std::string();
    std::string runtime;
    if (path.empty() || !dl_iterate_phdr(findRuntime, &runtime))
        return;
    // Through the runtime's own handle: the same name in the process resolves to
    // AddressSanitizer's, whose reports already go to its own log_path.
    void* handle = dlopen(runtime.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return;
    using SetReportPath = void (*)(const char*);
    if (auto setReportPath = reinterpret_cast<SetReportPath>(dlsym(handle, "__sanitizer_set_report_path")))
        setReportPath(path.c_str()); // the runtime keeps a copy
    dlclose(handle);
}

}
