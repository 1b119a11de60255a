#pragma once
// A page whose content stream has an operator with fewer operands than it takes ("0 cm"): the
// engine stops the whole stream there, so every later draw of the page is lost. Readers skip
// such an operator and go on; CContentRepair makes the page read so, in memory only.
#include <cstddef>
#include <string>

namespace pdfobjects {

class CPdf;

class CContentRepair {
public:
    // Finds the operators of page n's content that have fewer operands than they take and, when
    // there are any, replaces the page's content in the open document (never in the file) by the
    // same bytes without them (each with its operands), so that the page drawn again draws what
    // follows them. Returns how many were taken out: 0 leaves the document as it was (none
    // found, contents that are not indirect streams, or more than kMaxContentBytes of content).
    // Between InitEngine and DestroyEngine, on the document's thread.
    static int RepairPage(CPdf& pdf, int n);

    // The most content bytes of one page that are looked at.
    static constexpr size_t kMaxContentBytes = 64u << 20;

    // The content bytes without the operators that have too few operands; count says how many
    // went. Pure: the same scan RepairPage makes.
    static std::string WithoutShortOperators(const std::string& content, int& count);
};

} // namespace pdfobjects
