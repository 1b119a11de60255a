#include "PageDrawing.h"

#include "CPdfEngineScope.h"
#include "ImageOutputDev.h"

#include <CContentRepair.h>
#include <CErrorChannel.h>
#include <CPdf.h>

pdfobjects::CPage::Drawing DrawPagePastErrors(pdfobjects::CPdf& pdf, int n,
                                              CPdfEngineScope& scope, ImageOutputDev& dev,
                                              pdfobjects::DisplayParams& params,
                                              pdfobjects::CErrorChannel& errors,
                                              ExportOutcome& outcome) {
    errors.MarkPageErrors();
    // Annotations come after the content: when the content had an error, they wait until it
    // is drawn again, so that the files keep the order of a page drawn whole.
    pdfobjects::DisplayParams first = params;
    first.annotationsWanted = [&errors] { return !errors.HasPageError(); };
    const pdfobjects::CPage::Drawing drawing = scope.DisplayPage(pdf.getPage(n), dev, first);
    const std::string error = errors.TakeFirstPageError();
    if (error.empty() || drawing.extent != pdfobjects::CPage::Extent::Whole ||
        dev.IsPageRefused() || dev.IsOutputFull())
        return drawing;
    const bool bRepaired = pdfobjects::CContentRepair::RepairPage(pdf, n) > 0;
    if (bRepaired || drawing.bAnnotationsLeft) {
        // The content up to the first bad operator is the same: its draws were handed over.
        dev.SkipDraws(dev.ContentDraws());
        scope.DisplayPage(pdf.getPage(n), dev, params);
        dev.SkipDraws(0);
        errors.MarkPageErrors();
    }
    outcome.pageErrors.push_back({n, error});
    return drawing;
}
