/*
 * Puts one export outcome into words. StatusLine is the outermost step: it takes the status from
 * StatusOf, the reason from ReasonOf and the counts from ImageSummary, and escapes the outside
 * text on the way into the line. ReasonOf joins the document's failure with the lesser troubles
 * found beside it, whereas ReasonCode picks a single code by fixed precedence. All of them only
 * read the outcome, so they can be called in any order.
 */
#include "StatusLine.h"

#include "EscapedText.h"
#include "OutcomeText.h"

#include <algorithm>

namespace {

// "page 2 failed: REASON" or "pages 2, 5 and 3 more failed (page 2: REASON)".
std::string FailedPagesText(const std::vector<PageFailure>& pages) {
    // An empty result tells ReasonOf to add neither text nor separator; it also keeps pages[0]
    // below from being read on an empty list.
    if (pages.empty())
        return "";
    if (pages.size() == 1)
        return "page " + std::to_string(pages[0].page) + " failed: " + pages[0].reason;
    // Bounds the line's length: seven failed pages give five numbers "and 2 more", with the reason
    // of the first page only.
    constexpr size_t kNamed = 5;
    std::string text = "pages ";
    const size_t named = std::min(pages.size(), kNamed);
    for (size_t i = 0; i < named; ++i) {
        // The word "and" stands before the last number only when no "more" part follows, since
        // that part brings its own: two pages read "pages 2 and 5", while six read as five numbers
        // parted by commas "and 1 more".
        if (i > 0)
            text += i + 1 == named && pages.size() == named ? " and " : ", ";
        text += std::to_string(pages[i].page);
    }
    if (pages.size() > named)
        text += " and " + std::to_string(pages.size() - named) + " more";
    return text + " failed (page " + std::to_string(pages[0].page) + ": " + pages[0].reason + ")";
}

// Leaves out the colon when there is no detail to follow it.
std::string WithText(const std::string& what, const std::string& text) {
    return text.empty() ? what : what + ": " + text;
}

// The document-level part of the reason, empty for None. Texts carried by the outcome are used
// where they exist, and fixed wording fills in for CannotOpen, Damaged, OutputFull and
// BadPageRange when they are empty.
std::string DocumentFailureText(const ExportOutcome& outcome, bool bPasswordGiven) {
    switch (outcome.failure) {
    case DocumentFailure::None:
        return "";
    case DocumentFailure::CannotOpen:
        // The system's reason ("No such file or directory") says more than the engine's text.
        return WithText("cannot be opened", outcome.failureDetail.empty() ? outcome.failureText
                                                                          : outcome.failureDetail);
    case DocumentFailure::Damaged:
        return outcome.failureText.empty()
                   ? "not a PDF document, or damaged beyond repair"
                   : "cannot be read as a PDF document: " + outcome.failureText;
    case DocumentFailure::NeedsPassword:
        return bPasswordGiven ? "the password given does not open it" : "needs a password";
    case DocumentFailure::EngineNotStarted:
        return "the PDF engine could not be started";
    case DocumentFailure::OutputFull:
        // Failed images explain a full output better than the general text, as they name what was
        // lost. ReasonOf leaves out its own failed-images part for OutputFull, so the two places
        // must change together or the text appears twice or not at all.
        if (outcome.failedImages > 0)
            return FailedImagesText(outcome);
        return WithText("the output is full", outcome.failureText);
    case DocumentFailure::Aborted:
        return "interrupted";
    case DocumentFailure::TimeLimit:
        return "time limit reached";
    case DocumentFailure::BadPageRange:
        if (!outcome.failureText.empty())
            return outcome.failureText;
        return "the pages asked for are not in the document (it has " +
               std::to_string(outcome.pageCount) + (outcome.pageCount == 1 ? " page)" : " pages)");
    case DocumentFailure::ProcessEnded:
    case DocumentFailure::MemoryLimit:
    case DocumentFailure::OutputFolder:
    case DocumentFailure::EngineCrash:
        return outcome.failureText;
    }
    // Reached only by a value that matches none of the cases.
    return outcome.failureText;
}

} // namespace

// Parts are added in a fixed order: failure, damage, rescued images, failed images, failed pages,
// page errors. Each puts "; " in front only when something is there already, so the result never
// starts with a separator.
std::string ReasonOf(const ExportOutcome& outcome, bool bPasswordGiven) {
    std::string reason = DocumentFailureText(outcome, bPasswordGiven);
    if (!outcome.damage.empty())
        reason += (reason.empty() ? "damaged: " : "; damaged: ") + outcome.damage;
    const std::string rescued = RescuedImagesText(outcome);
    if (!rescued.empty())
        reason += (reason.empty() ? "" : "; ") + rescued;
    // For OutputFull, DocumentFailureText has already reported the failed images.
    if (outcome.failure != DocumentFailure::OutputFull && outcome.failedImages > 0)
        reason += (reason.empty() ? "" : "; ") + FailedImagesText(outcome);
    const std::string pages = FailedPagesText(outcome.failedPages);
    if (!pages.empty())
        reason += (reason.empty() ? "" : "; ") + pages;
    const std::string errors = PageErrorsText(outcome);
    if (!errors.empty())
        reason += (reason.empty() ? "" : "; ") + errors;
    return reason;
}

// The first test that holds decides, so their order is the precedence. The two special cases come
// before the general lookup because FailureWords is given only the failure and cannot see the
// password flag or the folder's failure.
std::string ReasonCode(const ExportOutcome& outcome, bool bPasswordGiven) {
    if (outcome.failure == DocumentFailure::NeedsPassword && bPasswordGiven)
        return kReasonWrongPassword;
    if (outcome.failure == DocumentFailure::OutputFolder &&
        outcome.folderFailure == FolderFailure::ForeignLink)
        return kReasonForeignLink;
    if (outcome.failure != DocumentFailure::None)
        return FailureWords(outcome.failure).reasonCode;
    if (outcome.failedImages > 0)
        return kReasonImagesFailed;
    // From here on the failure is None, so only StatusOf can tell whether the damage cost the
    // whole document or a part of it.
    if (!outcome.damage.empty())
        return StatusOf(outcome) == DocumentStatus::Failed ? kReasonDamaged : kReasonDamagedInPart;
    if (!outcome.failedPages.empty())
        return kReasonPagesFailed;
    if (!outcome.pageErrors.empty())
        return kReasonPageErrors;
    return "";
}

// Builds the counts part of the line from the listed or the written counters, depending on
// bListOnly.
std::string ImageSummary(const ExportOutcome& outcome, bool bListOnly) {
    int counts[kImageKinds] = {};
    int total = 0;
    for (int k = 0; k < kImageKinds; ++k)
        total += counts[k] = bListOnly ? outcome.listed[k] : outcome.written[k];
    // Gathered before the total is tested because both outcomes need it: it follows "no images" as
    // well as the list of kinds.
    std::string repeats =
        outcome.repeatedDraws > 0
            ? std::to_string(outcome.repeatedDraws) +
                  (outcome.repeatedDraws == 1 ? " repeated draw" : " repeated draws")
            : "";
    if (outcome.skippedSmall > 0)
        repeats += std::string(repeats.empty() ? "" : "; ") + std::to_string(outcome.skippedSmall) +
                   " skipped as small";
    // Returns early, so padding and decoding errors are mentioned only beside at least one counted
    // image.
    if (total == 0)
        return repeats.empty() ? "no images" : "no images; " + repeats;
    std::string text = std::to_string(total) + (total == 1 ? " image:" : " images:");
    const char* separator = " ";
    for (int k = 0; k < kImageKinds; ++k) {
        // The counters are indexed by the kind's number, so an index casts straight back to its
        // kind. Kinds with a count of 0 are passed over and do not use up the first separator.
        const ImageKind kind = static_cast<ImageKind>(k);
        const int count = counts[k];
        if (count == 0)
            continue;
        text += separator + std::to_string(count) + " " + ImageKindExtension(kind);
        separator = ", ";
    }
    if (!repeats.empty())
        text += "; " + repeats;
    if (outcome.paddedImages > 0)
        text += "; " + std::to_string(outcome.paddedImages) + " padded";
    // Images the second JBIG2 decoder rescued are sound: only the rest carry decoding errors.
    const int warned = outcome.warnedImages - outcome.secondDecoderImages;
    // Three warned images, two of them from the second decoder, leave "1 with decoding errors"; a
    // difference of zero or less adds nothing.
    if (warned > 0)
        text += "; " + std::to_string(warned) + " with decoding errors";
    if (outcome.secondDecoderImages > 0)
        text += "; " + std::to_string(outcome.secondDecoderImages) + " by the second JBIG2 decoder";
    return text;
}

std::string StatusLine(const std::string& input, const std::string& root,
                       const ExportOutcome& outcome, bool bListOnly, bool bPasswordGiven) {
    // Names and reasons are bytes from outside: escaped, a name cannot end the line or forge one.
    const std::string shownInput = pdfobjects::EscapeControls(input);
    const std::string reason = pdfobjects::EscapeControls(ReasonOf(outcome, bPasswordGiven));
    const DocumentStatus status = StatusOf(outcome);
    // A failed document gets neither root nor counts, only its reason.
    if (status == DocumentStatus::Failed)
        return "Failed: " + shownInput + ": " + reason;
    std::string details = ImageSummary(outcome, bListOnly);
    // The reason joins the line for Problems alone; under Done it is not shown.
    if (status == DocumentStatus::Problems)
        details += "; " + reason;
    if (bListOnly)
        return std::string(status == DocumentStatus::Done ? "Listed: " : "Listed with problems: ") +
               shownInput + " (" + details + ")";
    return std::string(status == DocumentStatus::Done ? "Done: " : "Done with problems: ") +
           shownInput + " -> " + pdfobjects::EscapeControls(root) + " (" + details + ")";
}
