#pragma once
// One page of a document drawn into the device, with the engine's own errors on it taken down:
// damage on a page is never silent, and an operator that cut the page's content short is passed
// over so that the rest of the page is drawn.
#include "ExportOutcome.h"

#include <CPage.h>
#include <DisplayParams.h>

class CPdfEngineScope;
class ImageOutputDev;

namespace pdfobjects {
class CErrorChannel;
class CPdf;
} // namespace pdfobjects

// Draws page n of pdf into dev as scope.DisplayPage does. When the engine reported an error on
// the page outside an image's decoding (an operator with bad operands, a resource it cannot
// resolve, a damaged dictionary), the page and the engine's first text join outcome.pageErrors;
// when operators with too few operands stopped the content early, the page's content is drawn
// again without them (CContentRepair), the draws already handed over passed over, so that the
// draws after them come out. A page drawn only in part or refused by the device records no error
// here (the caller fails it). Throws as CPdf::getPage and the drawing do.
pdfobjects::CPage::Drawing DrawPagePastErrors(pdfobjects::CPdf& pdf, int n,
                                              CPdfEngineScope& scope, ImageOutputDev& dev,
                                              pdfobjects::DisplayParams& params,
                                              pdfobjects::CErrorChannel& errors,
                                              ExportOutcome& outcome);
