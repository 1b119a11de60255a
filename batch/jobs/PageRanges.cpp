/*
 * Parses a page selection such as "7-,1-3" into ranges sorted by first page that neither overlap
 * nor touch. One pass reads the items and stops at the first bad one; a second sorts and merges
 * them. A last of 0 means open to the end. The caller's ranges change only once the whole text has
 * been accepted.
 */
#include "PageRanges.h"

#include <algorithm>
#include <climits>

namespace {
// Reads a page number at text[pos...]; false when there is none or it does not fit an int.
bool ReadNumber(const std::string& text, size_t& pos, int& value) {
    const size_t start = pos;
    long long number = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        number = number * 10 + (text[pos] - '0');
        // Tested after each digit, so number never grows far enough to overflow a long long.
        if (number > INT_MAX)
            return false;
        ++pos;
    }
    value = static_cast<int>(number);
    return pos > start;
}
} // namespace

bool ParsePageRanges(const std::string& text, std::vector<PageRange>& ranges, std::string& error) {
    std::vector<PageRange> items;
    size_t pos = 0;
    while (true) {
        const size_t itemStart = pos;
        PageRange range;
        bool bOk = ReadNumber(text, pos, range.first) && range.first >= 1;
        if (bOk) {
            range.last = range.first;
            if (pos < text.size() && text[pos] == '-') {
                ++pos;
                if (pos == text.size() || text[pos] == ',')
                    range.last = 0;
                else
                    bOk = ReadNumber(text, pos, range.last) && range.last >= range.first;
            }
        }
        if (bOk && pos < text.size() && text[pos] != ',')
            bOk = false;
        if (!bOk) {
            // Without a further comma end is npos, and substr then takes the rest of the text.
            const size_t end = text.find(',', itemStart);
            error = "bad page range \"" + text.substr(itemStart, end - itemStart) +
                    "\" (expected N, N-M with N <= M, or N-; pages count from 1)";
            return false;
        }
        items.push_back(range);
        if (pos == text.size())
            break;
        // A trailing comma leads to one more, empty item, which is refused, as is an empty text.
        ++pos; // the comma
    }

    std::sort(items.begin(), items.end(),
              [](const PageRange& a, const PageRange& b) { return a.first < b.first; });
    ranges.clear();
    for (const PageRange& item : items) {
        if (!ranges.empty()) {
            PageRange& last = ranges.back();
            if (last.last == 0)
                continue; // already open to the end
            // Adjacent ranges merge too: 1-3 and 4-6 give 1-6. The wider type keeps the + 1 from
            // overflowing at INT_MAX.
            if (item.first <= static_cast<long long>(last.last) + 1) {
                if (item.last == 0 || item.last > last.last)
                    last.last = item.last;
                continue;
            }
        }
        ranges.push_back(item);
    }
    return true;
}
