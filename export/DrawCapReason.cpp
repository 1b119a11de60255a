/*
 * Builds the reason for capped draws and recognises it again, both through kCapEnd, so the two
 * stay matched when its wording changes.
 */
#include "DrawCapReason.h"

namespace {
const char kCapEnd[] = " times: its later draws are capped, not written";
} // namespace

std::string DrawCapReason(int page, int number, int maxDraws) {
    return "Page " + std::to_string(page) + ": image object " + std::to_string(number) +
           " is drawn more than " + std::to_string(maxDraws) + kCapEnd;
}

bool IsDrawCapReason(const std::string& reason) {
    const std::string end = kCapEnd;
    const size_t colon = reason.find(": ");
    if (reason.compare(0, 5, "Page ") != 0 || colon == std::string::npos)
        return false;
    // In "Page 3: image object 12 ..." the first colon is at 6, so the first part starts at 8.
    for (size_t at = colon + 2;;) {
        const size_t next = reason.find("; ", at);
        const std::string part =
            reason.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // The size test must precede the subtraction, which would wrap on a shorter part and make
        // compare throw.
        if (part.compare(0, 13, "image object ") != 0 || part.size() < end.size() ||
            part.compare(part.size() - end.size(), end.size(), end) != 0)
            return false;
        if (next == std::string::npos)
            return true;
        at = next + 2;
    }
}
