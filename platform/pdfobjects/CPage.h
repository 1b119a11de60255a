#pragma once
// One page of an open document (see CPdf::getPage); holds its document alive.
#include "DisplayParams.h"

#include <memory>
#include <string>

class OutputDev;

namespace pdfobjects {

class CPdf;

class CPage {
public:
    // How much of the page displayPage drew.
    enum class Extent {
        Whole,  // the page as it stands
        InPart, // what could be read: contents that are not streams were skipped
    };
    struct Drawing {
        Extent extent = Extent::Whole;
        std::string reason; // why only in part ("Page N: contents cannot be read"); "" if Whole
        bool bAnnotationsLeft = false; // params.annotationsWanted left annotations out
    };

    // Made by CPdf::getPage.
    CPage(std::shared_ptr<CPdf> pPdf, int pageNumber);

    // Draws the page into out: content first, then the annotations' appearance streams, not for
    // printing (an annotation without one is not drawn: the engine is never asked to make one). The slice (x, y, w, h) of -1s means the whole page. params.abortCheck, when set,
    // is asked often and stops the drawing; params.onAnnotations is called once, before the
    // first annotation is drawn. Returns how much was drawn (contents that are not streams are
    // skipped, the rest is drawn). Throws MalformedException when the page cannot be found.
    Drawing displayPage(OutputDev& out, const DisplayParams& params, int x = -1, int y = -1,
                        int w = -1, int h = -1);

    int getPageNumber() const { return m_nPage; }

private:
    std::shared_ptr<CPdf> m_pPdf;
    int m_nPage;
};

} // namespace pdfobjects
