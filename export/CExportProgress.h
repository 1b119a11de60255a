#pragma once
// Progress of one document's export, reported on the exporting thread.

class CExportProgress {
public:
    virtual ~CExportProgress() = default;
    // Called once, after the page count is known and before the first page is drawn.
    virtual void OnDocumentPages(int pageCount) = 0;
    // Called after page pageNumber (counted from 1) has been drawn.
    virtual void OnPageDone(int pageNumber) = 0;
    // Asked often while a page is drawn and between pages and image rows; true stops the
    // document (it then fails as aborted). Must be cheap and safe on the exporting thread.
    virtual bool ShouldStop() { return false; }
};
