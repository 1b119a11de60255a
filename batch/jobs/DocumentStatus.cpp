#include "DocumentStatus.h"

DocumentStatus StatusOf(const ExportOutcome& outcome) {
    if (outcome.failure != DocumentFailure::None || outcome.failedImages > 0)
        return DocumentStatus::Failed;
    // A damaged document is never done: it has problems when images still came out of it.
    if (!outcome.damage.empty())
        return outcome.imageCount > outcome.failedImages ? DocumentStatus::Problems
                                                         : DocumentStatus::Failed;
    if (!outcome.failedPages.empty() || !outcome.pageErrors.empty())
        return DocumentStatus::Problems;
    return DocumentStatus::Done;
}

const char* StatusName(DocumentStatus status) {
    switch (status) {
    case DocumentStatus::Done:
        return "done";
    case DocumentStatus::Problems:
        return "problems";
    case DocumentStatus::Failed:
        break;
    }
    return "failed";
}
