#include "IccProfile.h"

#include "StreamData.h"

#include <GfxState.h>
#include <Object.h>
#include <XRef.h>

#include <cstring>

// Built without the sanitizer's dynamic type check (see CMakeLists.txt), as PatternCell.cpp.
bool StoredIccProfile(GfxColorSpace* space, XRef* xref, int components, int64_t maxBytes,
                      std::vector<unsigned char>& profile) {
    profile.clear();
    if (!space || !xref || space->getMode() != csICCBased || (components != 1 && components != 3))
        return false;
    const Ref ref = static_cast<GfxICCBasedColorSpace*>(space)->getRef();
    if (ref == Ref::INVALID())
        return false;
    Object stream = xref->fetch(ref);
    if (!stream.isStream() || !ReadStreamData(stream.getStream(), maxBytes, profile))
        return false;
    // The header: its size (big-endian) at 0, the data colour space at 16, "acsp" at 36.
    const size_t size = profile.size();
    const bool bWhole =
        size >= 128 &&
        (static_cast<size_t>(profile[0]) << 24 | static_cast<size_t>(profile[1]) << 16 |
         static_cast<size_t>(profile[2]) << 8 | profile[3]) == size &&
        std::memcmp(&profile[16], components == 1 ? "GRAY" : "RGB ", 4) == 0 &&
        std::memcmp(&profile[36], "acsp", 4) == 0;
    if (!bWhole)
        profile.clear();
    return bWhole;
}
