// The walk over a JPEG's markers that counts its scans before a decoder sees it.
#include "fuzz/FuzzSupport.h"
#include "imaging/JpegStructure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const JpegStructure structure = walkJpeg(Fuzz::bytes(data, size));
    FUZZ_CHECK(structure.scans >= 0);
    // Every scan begins with a marker of two bytes and a segment length of two.
    FUZZ_CHECK(qint64(structure.scans) * 4 <= qint64(size));
    return 0;
}
