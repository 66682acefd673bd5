// Ends the process while a hundred threads hold thread-local blocks of a library loaded at run
// time, as GStreamer's threads do when a test that played a clip ends. Under the options that
// tools/test.sh --sanitize gives, the leak check at exit must complete: exit status 0, no report.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <library with thread-local data>\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    using Touch = void *(*)();
    auto touch = reinterpret_cast<Touch>(dlsym(library, "touchThreadLocalBlock"));
    if (!touch) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }

    constexpr int threadCount = 100;
    std::atomic<int> touched{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&] {
            touch();
            ++touched;
            // Still alive, with its block, when the process ends.
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        });
    }
    while (touched < threadCount)
        std::this_thread::yield();
    for (auto &thread : threads)
        thread.detach();
    std::exit(0);
}
