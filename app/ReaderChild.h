#pragma once

// What the reader programs started as children (the Jet reader, the PDF reader) share: how they
// write their answers, as frames on standard output, and the limits they put on themselves so
// that a file made to exhaust them ends the child, never the program. Plain C++: the children
// link no more than they need.

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A frame: its length (four bytes, least significant first), a kind byte, then fields, each its
// length and its bytes.
class ChildFrameWriter
{
public:
    void begin(char kind)
    {
        m_frame.clear();
        m_frame.push_back(kind);
    }
    void add(const char* bytes, size_t length)
    {
        addLength(uint32_t(length));
        m_frame.append(bytes, length);
    }
    void add(const std::string& text) { add(text.data(), text.size()); }
    void add(double number) { add(std::to_string(number)); }
    void add(long long number) { add(std::to_string(number)); }
    // A field's length alone, for a length that stands for something else (a null value).
    void addLength(uint32_t length)
    {
        const char bytes[4] = {char(length), char(length >> 8), char(length >> 16), char(length >> 24)};
        m_frame.append(bytes, 4);
    }
    void end()
    {
        const auto length = uint32_t(m_frame.size());
        const unsigned char prefix[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                         uint8_t(length >> 24)};
        std::fwrite(prefix, 1, 4, stdout);
        std::fwrite(m_frame.data(), 1, m_frame.size(), stdout);
    }

private:
    std::string m_frame;
};

inline void limitChildResources(rlim_t memoryBytes, rlim_t processorSeconds)
{
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer reserves terabytes of address space for its shadow memory, which such a
    // limit would refuse: under it the processor time limit alone applies.
    const rlimit memory{memoryBytes, memoryBytes};
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)memoryBytes;
#endif
    const rlimit processor{processorSeconds, processorSeconds};
    setrlimit(RLIMIT_CPU, &processor);
}
