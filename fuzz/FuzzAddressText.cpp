// The text typed into the help browser's Address box: a web address, a file, or words to search
// the manual for.
#include "fuzz/FuzzSupport.h"
#include "help/AddressText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::view(data, size));
    const QUrl url = addressUrl(text);
    // Text with something in it always asks for something.
    FUZZ_CHECK(url.isValid() == !text.trimmed().isEmpty());
    return 0;
}
