/*
 * Swaps a stream object in the cross-reference table for an empty one; the caller keeps the
 * returned original, which PutBack needs to undo the swap.
 */
#include "StreamStandIn.h"

#include <Dict.h>
#include <Stream.h>
#include <XRef.h>

namespace pdfobjects {

Object PutStreamStandIn(XRef* xref, Ref ref, std::initializer_list<const char*> keep) {
    if (!xref || ref.num <= 0 || ref.num >= xref->getNumObjects())
        return Object(objNull);
    Object original = xref->fetch(ref);
    if (!original.isStream())
        return Object(objNull);
    auto* dict = new Dict(xref);
    for (const char* key : keep) {
        Object value = original.streamGetDict()->lookup(key);
        if (!value.isNull())
            dict->add(key, std::move(value));
    }
    dict->add("Length", Object(0));
    static const char kNoData[1] = {0};
    Object standIn(static_cast<Stream*>(new MemStream(kNoData, 0, 0, Object(dict))));
    xref->setModifiedObject(&standIn, ref);
    return original;
}

// The null object returned when nothing was replaced is no stream, so passing it here changes
// nothing.
void PutBack(XRef* xref, Ref ref, const Object& original) {
    if (xref && original.isStream())
        xref->setModifiedObject(&original, ref);
}

} // namespace pdfobjects
