/*
 * Reads the filter entries of a stream dictionary into an ordered list, pairing filters with
 * parameters by position.
 */
#include "FilterChain.h"

#include <Dict.h>

namespace pdfobjects {

std::vector<FilterStep> ReadFilterChain(Dict* dict) {
    std::vector<FilterStep> chain;
    if (!dict)
        return chain;
    Object filter = dict->lookup("Filter");
    if (filter.isNull())
        filter = dict->lookup("F");
    Object params = dict->lookup("DecodeParms");
    if (params.isNull())
        params = dict->lookup("DP");
    if (filter.isName()) {
        chain.push_back({filter.getName(), std::move(params)});
        return chain;
    }
    if (!filter.isArray())
        return chain;
    // Parameters are matched by index only when they are an array too; a single dictionary beside
    // an array of filters leaves each step with null.
    for (int i = 0; i < filter.arrayGetLength(); ++i) {
        Object item = filter.arrayGet(i);
        chain.push_back({item.isName() ? item.getName() : "",
                         params.isArray() ? params.arrayGet(i) : Object(objNull)});
    }
    return chain;
}

} // namespace pdfobjects
