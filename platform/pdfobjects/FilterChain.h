#pragma once
// The filters of a stream as its dictionary names them, each with the decode parameters the
// engine pairs with it: Filter (or F) is one name or an array of names; DecodeParms (or DP) is
// then the one filter's parameters, or an array with one entry per filter. Any thread owning dict.
#include <Object.h>

#include <string>
#include <vector>

class Dict;

namespace pdfobjects {

struct FilterStep {
    std::string name; // as written (inline images may use short names); empty when no name
    Object params;    // null when the filter has none
};

// dict's filters in order, first applied to the stored data first; empty when dict is null or
// names none. An array entry that is no name keeps its place with an empty name.
std::vector<FilterStep> ReadFilterChain(Dict* dict);

} // namespace pdfobjects
