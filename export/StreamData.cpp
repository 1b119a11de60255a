/*
 * Reads a stream in chunks until it ends or passes the caller's byte bound, and looks up the JBIG2
 * globals in the parameters paired with the stream's filters.
 */
#include "StreamData.h"

#include <Dict.h>
#include <FilterChain.h>

#include <algorithm>

namespace {
constexpr size_t kChunk = 64 * 1024;
} // namespace

bool ReadStreamData(Stream* str, int64_t maxBytes, std::vector<unsigned char>& out) {
    out.clear();
    str->reset();
    std::vector<unsigned char> chunk(kChunk);
    int got;
    bool bFits = true;
    while (bFits && (got = str->doGetChars(static_cast<int>(chunk.size()), chunk.data())) > 0) {
        // With maxBytes 100000, a full second chunk finds room 34464: that many bytes are kept and
        // the result is false.
        const int64_t room = std::max<int64_t>(maxBytes - static_cast<int64_t>(out.size()), 0);
        bFits = got <= room;
        out.insert(out.end(), chunk.begin(), chunk.begin() + std::min<int64_t>(got, room));
    }
    str->close();
    return bFits;
}

Object Jbig2GlobalsOf(Stream* str) {
    Object params(objNull);
    for (pdfobjects::FilterStep& step : pdfobjects::ReadFilterChain(str->getDict()))
        if (step.name == "JBIG2Decode")
            params = std::move(step.params);
    return params.isDict() ? params.dictLookup("JBIG2Globals") : Object(objNull);
}
