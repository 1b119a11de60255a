#include "CPage.h"

#include "CPdf.h"
#include "PdfExceptions.h"

#include <Object.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Page.h>

namespace pdfobjects {

namespace {
// Contents must be absent, a stream, or an array of streams; anything else cannot be drawn.
bool AreContentsReadable(Page* pPage) {
    Object contents = pPage->getContents();
    if (contents.isNull() || contents.isStream())
        return true;
    if (!contents.isArray())
        return false;
    for (int i = 0; i < contents.arrayGetLength(); ++i) {
        if (!contents.arrayGet(i).isStream())
            return false;
    }
    return true;
}
} // namespace

CPage::CPage(std::shared_ptr<CPdf> pPdf, int pageNumber)
    : m_pPdf(std::move(pPdf)), m_nPage(pageNumber) {}

void CPage::displayPage(OutputDev& out, const DisplayParams& params, int x, int y, int w, int h) {
    PDFDoc* pDoc = m_pPdf->m_pDoc.get();
    Page* pPage = pDoc->getPage(m_nPage);
    if (!pPage)
        throw MalformedException("Page " + std::to_string(m_nPage) + " cannot be read");
    if (!AreContentsReadable(pPage))
        throw MalformedException("Page " + std::to_string(m_nPage) + ": contents cannot be read");
    pDoc->displayPageSlice(&out, m_nPage, params.hDpi, params.vDpi, params.rotate,
                           params.useMediaBox, params.crop, /*printing=*/false, x, y, w, h);
}

} // namespace pdfobjects
