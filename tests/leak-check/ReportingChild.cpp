// Does what the sanitizers report, for the test of tools/sanitizer-reports.sh: "leak" ends with
// blocks no pointer reaches, "overflow" overflows a signed integer. Built without the sanitizers
// it does the same, and nothing reports it.
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

char* volatile lastBlock = nullptr;

// Out of line, so that no copy of the pointers stays in main's frame for the leak check to find.
__attribute__((noinline)) void leakBlocks()
{
    for (int i = 0; i < 8; ++i)
        lastBlock = new char[1000];
    lastBlock = nullptr;
}

}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "leak") == 0) {
        leakBlocks();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "overflow") == 0) {
        volatile int largest = INT_MAX;
        const int beyond = largest + 1;
        std::printf("%d\n", beyond);
        return 0;
    }
    std::fprintf(stderr, "usage: %s leak|overflow\n", argv[0]);
    return 2;
}
