/*
 * Puts the outcome of one document's export into words of several lengths: a short reason, a
 * status line built on it, and a full account of several lines. StatusOf chooses between done,
 * problems and failed, and OutcomeShortReason then names a single cause. The helpers for images
 * and page errors return "" when they have nothing to tell, and add no line end, so that
 * OutcomeFullText can place them. The functions only read the outcome; BatchTitle works from
 * counts alone.
 */
#include "OutcomeText.h"

#include "DocumentStatus.h"

#include <algorithm>
#include <sstream>

namespace {

// Plural of a counted noun: "1 page", "3 pages".
std::string Count(int n, const char* noun) {
    // Only for nouns whose plural adds "s"; 0 takes the plural too ("0 pages").
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

} // namespace

// The first cause that applies wins, so the order of the tests is the order of weight: a damaged
// document that also has unwritten images reads "images not written".
std::string OutcomeShortReason(const ExportOutcome& outcome) {
    if (outcome.failure != DocumentFailure::None)
        return FailureWords(outcome.failure).shortReason;
    // Lost images weigh more than pages drawn only in part.
    if (outcome.failedImages > 0)
        return "images not written";
    if (!outcome.damage.empty())
        return outcome.rescuedImages > 0
                   ? "damaged, " + Count(outcome.rescuedImages, "image") + " rescued"
                   : "damaged";
    if (!outcome.failedPages.empty())
        return "pages not drawn";
    if (!outcome.pageErrors.empty())
        return "pages drawn with errors";
    return "";
}

std::string FailedImagesText(const ExportOutcome& outcome) {
    if (outcome.failedImages <= 0)
        return "";
    std::string text = std::to_string(outcome.failedImages) + " of " +
                       Count(outcome.imageCount, "image") + " not written";
    // The parentheses appear when a file or a reason is known, and the colon only when both are:
    // "2 of 5 images not written (a.png: disk full)".
    if (!outcome.firstFailedFile.empty() || !outcome.firstFailedReason.empty()) {
        text += " (" + outcome.firstFailedFile;
        if (!outcome.firstFailedFile.empty() && !outcome.firstFailedReason.empty())
            text += ": ";
        text += outcome.firstFailedReason + ")";
    }
    return text;
}

std::string PageErrorsText(const ExportOutcome& outcome) {
    const std::vector<PageFailure>& pages = outcome.pageErrors;
    if (pages.empty())
        return "";
    if (pages.size() == 1)
        return "page " + std::to_string(pages[0].page) + " drawn past an engine error: " +
               pages[0].reason;
    // Seven pages 1 to 7 give "pages 1, 2, 3, 4, 5 and 2 more drawn past engine errors (page 1:
    // ...)". Only the first entry's reason is quoted.
    constexpr size_t kNamed = 5;
    std::string text = "pages ";
    const size_t named = std::min(pages.size(), kNamed);
    for (size_t i = 0; i < named; ++i)
        text += (i > 0 ? ", " : "") + std::to_string(pages[i].page);
    if (pages.size() > named)
        text += " and " + std::to_string(pages.size() - named) + " more";
    return text + " drawn past engine errors (page " + std::to_string(pages[0].page) + ": " +
           pages[0].reason + ")";
}

std::string RescuedImagesText(const ExportOutcome& outcome) {
    if (outcome.rescuedImages <= 0)
        return "";
    return Count(outcome.rescuedImages, "image") + " rescued from a damaged document";
}

std::string OutcomeStatus(const ExportOutcome& outcome) {
    switch (StatusOf(outcome)) {
    case DocumentStatus::Done:
        return "Done";
    case DocumentStatus::Problems:
        return "Done with problems: " + OutcomeShortReason(outcome);
    case DocumentStatus::Failed:
        break;
    }
    // Only a Failed status gets here. A stop on request is told apart from a real failure, as
    // BatchCountOf does for the title, so list and title agree.
    if (outcome.failure == DocumentFailure::Aborted)
        return "Aborted";
    return "Failed: " + OutcomeShortReason(outcome);
}

BatchCount BatchCountOf(const ExportOutcome& outcome) {
    if (StatusOf(outcome) != DocumentStatus::Failed)
        return BatchCount::Exported;
    return outcome.failure == DocumentFailure::Aborted ? BatchCount::Aborted : BatchCount::Failed;
}

std::string OutcomeFullText(const ExportOutcome& outcome) {
    if (outcome.IsClean())
        return "";
    std::ostringstream text;
    if (outcome.failure != DocumentFailure::None) {
        text << FailureWords(outcome.failure).sentence;
        // The engine's or the system's own words, where they add to the sentence.
        std::string own =
            outcome.failureDetail.empty() ? outcome.failureText : outcome.failureDetail;
        // The sentence gets its own full stop and line end below, so those of the foreign text go
        // first: "No such file.\n" becomes "No such file".
        while (!own.empty() && (own.back() == '.' || own.back() == '\n'))
            own.pop_back();
        if (!own.empty() && FailureWords(outcome.failure).bTextSaysMore)
            text << ": " << own;
        text << ".\n";
    }
    if (!outcome.damage.empty())
        text << "The document is damaged: " << outcome.damage << ".\n";
    if (!outcome.failedPages.empty()) {
        const PageFailure& first = outcome.failedPages.front();
        const int failed = static_cast<int>(outcome.failedPages.size());
        // Without a page count there is no total to name: "3 of 10 pages" becomes "3 pages".
        if (outcome.pageCount > 0)
            text << failed << " of " << Count(outcome.pageCount, "page");
        else
            text << Count(failed, "page");
        text << " not drawn (page " << first.page;
        if (!first.reason.empty())
            text << ": " << first.reason;
        text << ").\n";
    }
    if (!outcome.pageErrors.empty())
        text << PageErrorsText(outcome) << ".\n";
    if (outcome.failedImages > 0)
        text << FailedImagesText(outcome) << ".\n";
    if (outcome.rescuedImages > 0)
        text << RescuedImagesText(outcome) << ".\n";
    // Told after a failure too, since images may have been written before it. This last line has
    // no line end, so the text does not end in an empty line.
    const int written = outcome.WrittenCount();
    text << (written == 0 ? std::string("No image") : Count(written, "image"))
         << " written.";
    return text.str();
}

std::string BatchTitle(const std::string& title, int exported, int failed, int aborted) {
    if (failed <= 0 && aborted <= 0)
        return title;
    std::string counts;
    // Captures counts by reference and puts a comma before each part but the first: 3, 1 and 0
    // give "TITLE - 3 exported, 1 failed".
    const auto add = [&counts](int count, const char* what) {
        if (count > 0)
            counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    add(exported, "exported");
    add(failed, "failed");
    add(aborted, "aborted");
    return title + " - " + counts;
}
