// SANE's test backend sends each page from a thread of its own and ends that thread with an
// asynchronous pthread_cancel. Caught inside malloc or free, or while it exits, the thread leaves
// glibc's allocator locked and the test hangs for good; it happens now and then, a race. That
// thread ends by itself anyway, once the page is sent or once the backend has closed the pipe it
// writes to, and the backend waits for it. So in the programs that scan with the test backend a
// cancel does nothing, and the thread ends on its own at a safe point.
extern "C" int pthread_cancel(unsigned long /*thread*/)
{
    return 0;
}
