#pragma once
// The object numbers a file writes as "N G obj", found by reading it whole: what the engine's
// rebuilding of a cross-reference table would find, before it sizes its table after them.
#include <goo/gfile.h>

#include <cstdint>
#include <string>

namespace pdfobjects {

struct ObjectNumbers {
    int largestWithin = 0; // the largest number at most the scan's ceiling (0 when none)
    int64_t largest = 0;   // the largest number of all (0 when none)
};

// Reads file from its start to its end; numbers of more than 18 digits count as INT64_MAX.
ObjectNumbers ScanObjectNumbers(GooFile& file, int ceiling);

// The largest object number a file of fileSize bytes is taken to hold: one object a byte, and
// never less than 2^20 (an engine table of that many entries is small).
int64_t ObjectNumberBound(int64_t fileSize);

// Why a file that names object number is refused: "it names object N, more than a file of S
// bytes can hold".
std::string ObjectNumberRefusal(int64_t number, int64_t fileSize);

} // namespace pdfobjects
