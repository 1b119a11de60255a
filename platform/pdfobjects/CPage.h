#pragma once
// One page of an open document (see CPdf::getPage); holds its document alive.
#include "DisplayParams.h"

#include <memory>

class OutputDev;

namespace pdfobjects {

class CPdf;

class CPage {
public:
    // Made by CPdf::getPage.
    CPage(std::shared_ptr<CPdf> pPdf, int pageNumber);

    // Draws the page into out: content first, then the annotations' appearances, not for
    // printing and without abort check. The slice (x, y, w, h) of -1s means the whole page.
    // Throws MalformedException when the page's contents cannot be read at all.
    void displayPage(OutputDev& out, const DisplayParams& params, int x = -1, int y = -1,
                     int w = -1, int h = -1);

    int getPageNumber() const { return m_nPage; }

private:
    std::shared_ptr<CPdf> m_pPdf;
    int m_nPage;
};

} // namespace pdfobjects
