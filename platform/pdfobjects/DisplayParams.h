#pragma once
// How a page is drawn into an output device.
#include <functional>

namespace pdfobjects {

struct DisplayParams {
    double hDpi = 72.0; // resolution across the page
    double vDpi = 72.0; // resolution down the page
    // Page rectangle (one corner, then the opposite one); replaced by the media box when
    // useMediaBox is set.
    double pageRect[4] = {0.0, 0.0, 612.0, 792.0};
    int rotate = 0;          // degrees added to the page's own rotation
    bool useMediaBox = true; // draw within the media box
    bool crop = false;       // clip to the crop box
    bool upsideDown = true;  // y axis down; the device is asked the same and must agree
    // Asked often while the page is drawn; true stops the drawing. Empty: never stops.
    std::function<bool()> abortCheck;
    // Called once when the page's content is done and its first annotation is to be drawn.
    std::function<void()> onAnnotations;
    // Asked once, when the content is done, before the first annotation: false leaves the
    // annotations out (CPage::Drawing::bAnnotationsLeft). Empty: they are drawn.
    std::function<bool()> annotationsWanted;

};

} // namespace pdfobjects
