#pragma once
// The ICC profile of an ICC-based colour space as the document stores it, for a PNG's iCCP
// chunk (--native). Used on the thread that draws the page.
#include <cstdint>
#include <vector>

class GfxColorSpace;
class XRef;

// The profile's bytes (decoded, at most maxBytes) when space is ICC-based, its profile stream
// is an object of xref and the profile is a whole ICC profile of components grey (1) or RGB (3)
// channels (its header's size and data colour space agree); false otherwise.
bool StoredIccProfile(GfxColorSpace* space, XRef* xref, int components, int64_t maxBytes,
                      std::vector<unsigned char>& profile);
