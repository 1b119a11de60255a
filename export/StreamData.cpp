/*
 * Copies a stream's data out under a size limit, and finds a stream's JBIG2 globals by pairing its
 * filters with their decode parameters.
 */
#include "StreamData.h"

#include <Dict.h>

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
        // With maxBytes 100000 and full chunks, the second one finds room for 34464 bytes; that
        // part is kept and the result is false. Data of exactly maxBytes still gives true.
        const int64_t room = std::max<int64_t>(maxBytes - static_cast<int64_t>(out.size()), 0);
        bFits = got <= room;
        out.insert(out.end(), chunk.begin(), chunk.begin() + std::min<int64_t>(got, room));
    }
    str->close();
    return bFits;
}

Object Jbig2GlobalsOf(Stream* str) {
    Dict* dict = str->getDict();
    if (!dict)
        return Object(objNull);
    Object filter = dict->lookup("Filter");
    if (filter.isNull())
        filter = dict->lookup("F");
    Object parms = dict->lookup("DecodeParms");
    if (parms.isNull())
        parms = dict->lookup("DP");
    // Filters and parameters pair up by index, so beside a filter array a parameter value that is
    // not an array counts as none.
    if (filter.isArray()) {
        Object own(objNull);
        for (int i = 0; i < filter.arrayGetLength(); ++i) {
            Object item = filter.arrayGet(i);
            if (item.isName("JBIG2Decode"))
                own = parms.isArray() ? parms.arrayGet(i) : Object(objNull);
        }
        parms = std::move(own);
    }
    return parms.isDict() ? parms.dictLookup("JBIG2Globals") : Object(objNull);
}
