#include "CPage.h"

#include "CPdf.h"
#include "PdfExceptions.h"

#include <Annot.h>
#include <Object.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Page.h>
#include <XRef.h>

namespace pdfobjects {

namespace {
// Contents must be absent, a stream, or an array of streams; anything else, or a reference to an
// object that is missing, cannot be drawn.
bool AreContentsReadable(PDFDoc* pDoc, Page* pPage) {
    Object contents = pPage->getContents();
    if (contents.isNull()) {
        // Null can mean no Contents entry or a reference to a missing object. The unresolved
        // lookup tells them apart: "/Contents 7 0 R" without object 7 is still a reference here,
        // so the page counts as unreadable.
        Object page = pDoc->getXRef()->fetch(pPage->getRef());
        return !page.isDict() || page.dictLookupNF("Contents").isNull();
    }
    if (contents.isStream())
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

CPage::Drawing CPage::displayPage(OutputDev& out, const DisplayParams& params, int x, int y, int w,
                                  int h) {
    PDFDoc* pDoc = m_pPdf->m_pDoc.get();
    Page* pPage = pDoc->getPage(m_nPage);
    if (!pPage)
        throw MalformedException("Page " + std::to_string(m_nPage) + " cannot be read");
    Drawing drawing;
    if (!AreContentsReadable(pDoc, pPage))
        drawing = {Extent::InPart, "Page " + std::to_string(m_nPage) + ": contents cannot be read"};
    struct Callbacks {
        const DisplayParams& params;
        bool bAnnotationsBegun = false;
        bool bAnnotationsLeft = false;
        static bool Abort(void* data) {
            auto* self = static_cast<Callbacks*>(data);
            return self->params.abortCheck && self->params.abortCheck();
        }
        static bool DecideAnnotation(Annot* annot, void* data) {
            auto* self = static_cast<Callbacks*>(data);
            if (self->bAnnotationsLeft)
                return false;
            // An annotation without an appearance stream would have the engine lay one out
            // (text, lines, icons): that holds no image, so it is not drawn at all.
            if (!annot || annot->getAppearance().isNull())
                return false;
            if (!self->bAnnotationsBegun) {
                if (self->params.annotationsWanted && !self->params.annotationsWanted()) {
                    self->bAnnotationsLeft = true;
                    return false;
                }
                self->bAnnotationsBegun = true;
                if (self->params.onAnnotations)
                    self->params.onAnnotations();
            }
            return true;
        }
    } callbacks{params};
    pDoc->displayPageSlice(&out, m_nPage, params.hDpi, params.vDpi, params.rotate,
                           params.useMediaBox, params.crop, /*printing=*/false, x, y, w, h,
                           &Callbacks::Abort, &callbacks, &Callbacks::DecideAnnotation,
                           &callbacks);
    drawing.bAnnotationsLeft = callbacks.bAnnotationsLeft;
    return drawing;
}

} // namespace pdfobjects
