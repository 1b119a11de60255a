#pragma once
// An empty stream put in the place of a stream object of an open document, for every later fetch
// of it: the engine then never reads the original's data (an ICC profile or a font program
// larger than any real one, which it would otherwise read whole into memory).
#include <Object.h>

#include <initializer_list>

class XRef;

namespace pdfobjects {

// Replaces the stream object ref of xref by an empty stream whose dictionary holds the entries
// keep of the original's (those it has). Returns the original, or a null object, changing
// nothing, when ref is no stream object. Lasts as long as xref, or until PutBack; one thread.
Object PutStreamStandIn(XRef* xref, Ref ref, std::initializer_list<const char*> keep);
// Puts original (from PutStreamStandIn) back in the place of ref: later fetches give it again.
void PutBack(XRef* xref, Ref ref, const Object& original);

} // namespace pdfobjects
