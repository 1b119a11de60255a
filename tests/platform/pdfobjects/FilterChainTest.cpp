// The filter chain as the engine pairs filters with their parameters: one name or an array, full
// or abbreviated keys, parameters for the one filter or one entry per filter.
#include "FilterChain.h"

#include <gtest/gtest.h>

#include <Array.h>
#include <Dict.h>

#include <functional>
#include <string>

namespace {

// A parameters dictionary telling its filter by /Predictor.
Object Params(int predictor) {
    // The cast chooses the constructor that takes an XRef. A null one will do, as the dictionary
    // holds no indirect references to look up.
    Dict* dict = new Dict(static_cast<XRef*>(nullptr));
    dict->add("Predictor", Object(predictor));
    return Object(dict);
}

// The names keep the order of the list, which is the order of decoding.
Object Names(std::initializer_list<const char*> names) {
    Array* array = new Array(static_cast<XRef*>(nullptr));
    for (const char* name : names)
        array->add(Object(objName, name));
    return Object(array);
}

// "name:predictor" for each step, "-" where it has no parameters dictionary.
std::string Describe(const std::vector<pdfobjects::FilterStep>& chain) {
    std::string text;
    for (const pdfobjects::FilterStep& step : chain) {
        if (!text.empty())
            text += ' ';
        text += step.name + ":";
        // Looks up /Predictor only in a dictionary; otherwise a null object stands in, which is no
        // integer and so becomes "-". A step without name or parameters therefore reads ":-".
        Object predictor = step.params.isDict() ? step.params.dictLookup("Predictor") : Object();
        text += predictor.isInt() ? std::to_string(predictor.getInt()) : "-";
    }
    return text;
}

TEST(FilterChain, PairsEachFilterWithItsParameters) {
    const struct {
        // Writes a row's entries straight into the stream dictionary that ReadFilterChain then
        // reads.
        std::function<void(Dict&)> fill;
        const char* chain;
        const char* reason;
    } rows[] = {
        {[](Dict&) {}, "", "no filter"},
        {[](Dict& d) {
             d.add("Filter", Object(objName, "FlateDecode"));
             d.add("DecodeParms", Params(12));
         },
         "FlateDecode:12", "one filter and its parameters"},
        {[](Dict& d) {
             // The short name comes out as it was written: the chain reports "Fl" and does not
             // turn it into FlateDecode.
             d.add("F", Object(objName, "Fl"));
             d.add("DP", Params(2));
         },
         "Fl:2", "abbreviated keys and names (inline images)"},
        {[](Dict& d) {
             d.add("Filter", Names({"ASCII85Decode", "FlateDecode"}));
             Array* params = new Array(static_cast<XRef*>(nullptr));
             // The null holds the first filter's place; without it the predictor would go to
             // ASCII85Decode.
             params->add(Object(objNull));
             params->add(Params(15));
             d.add("DecodeParms", Object(params));
         },
         "ASCII85Decode:- FlateDecode:15", "an array of parameters, one entry per filter"},
        {[](Dict& d) {
             d.add("Filter", Names({"FlateDecode", "DCTDecode"}));
             // With two filters it is unclear whose parameters these are, so neither step gets
             // them.
             d.add("DecodeParms", Params(12));
         },
         "FlateDecode:- DCTDecode:-", "a chain takes no single dictionary of parameters"},
        {[](Dict& d) {
             Array* filters = new Array(static_cast<XRef*>(nullptr));
             filters->add(Object(objName, "FlateDecode"));
             // Gives a step with an empty name instead of being dropped, so filters after such an
             // entry would still meet their own parameters.
             filters->add(Object(5));
             d.add("Filter", Object(filters));
         },
         "FlateDecode:- :-", "an entry that is no name keeps its place"},
        {[](Dict& d) {
             // Both spellings are present with different values, so the result shows which filter
             // and which parameters were taken.
             d.add("Filter", Object(objName, "FlateDecode"));
             d.add("F", Object(objName, "LZWDecode"));
             d.add("DecodeParms", Params(12));
             d.add("DP", Params(2));
         },
         "FlateDecode:12", "the full keys win over the abbreviated ones"},
    };
    for (const auto& row : rows) {
        // A new dictionary for each row, so no entries carry over. The Object holds it while the
        // raw pointer is in use.
        Object dict(new Dict(static_cast<XRef*>(nullptr)));
        row.fill(*dict.getDict());
        EXPECT_EQ(row.chain, Describe(pdfobjects::ReadFilterChain(dict.getDict()))) << row.reason;
    }
    // A missing dictionary counts as one without filters.
    EXPECT_TRUE(pdfobjects::ReadFilterChain(nullptr).empty());
}

} // namespace
