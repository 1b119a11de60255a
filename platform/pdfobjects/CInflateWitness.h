#pragma once
// Told what a CZlibFlateStream inflated, so that a check can decode the same data again another
// way (the fuzzers compare ISA-L with the engine's own decoder).
#include <cstdint>

class Stream;

namespace pdfobjects {

class CInflateWitness {
public:
    virtual ~CInflateWitness() = default;
    // Called by the stream's close() after a read that did not fail, on the reading thread.
    // flate is the engine's stream that it stands in for (it may be reset, read and closed in the
    // call); bytes and crc (zlib's CRC-32) are those handed out since the stream's last reset.
    virtual void OnInflated(Stream* flate, uint64_t bytes, uint32_t crc) = 0;
};

} // namespace pdfobjects
