#pragma once
// The images of a damaged document: a document cut short (no trailer, no cross-reference table)
// or whose page tree is broken still holds image objects. The file is read again as a repaired
// copy: the engine rebuilds the cross-reference table by scanning the file, the objects kept in
// object streams (which that scan does not see) are added as plain objects, and a new page tree
// has one page per image object that was not drawn, in object-number order. The file itself is
// never changed; the copy's added objects live in memory after the file's bytes.
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace pdfobjects {

class CPdf;

class CDocumentRescue {
public:
    // An image object: (object number, generation).
    using ObjectId = std::pair<int, int>;

    struct Result {
        // The repaired copy; page n draws images[n - 1] once. Null when no image is left.
        std::shared_ptr<CPdf> pdf;
        std::vector<ObjectId> images;
    };

    // Finds the image objects of path's document, except thumbnails (/Thumb of a page), masks
    // of another image (/Mask, /SMask) and those in drawn, and opens the copy that draws them.
    // Throws OpenException when the file cannot be opened, MalformedException when even the
    // repaired copy cannot be read. Between InitEngine and DestroyEngine, one thread.
    static Result Open(const char* path, const std::set<ObjectId>& drawn);
};

} // namespace pdfobjects
