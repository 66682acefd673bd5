// A library with thread-local data, loaded at run time: each thread that touches it gets a
// block of its own from malloc. Small blocks of one size land 16 bytes into a page, where the
// sanitizer runtime mistakes them for an old glibc's header.
extern "C" __attribute__((visibility("default"))) void *touchThreadLocalBlock()
{
    static thread_local char block[16];
    block[0] = 1;
    return block;
}
