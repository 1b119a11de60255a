#include "OutcomeText.h"

#include <sstream>

namespace {

// Plural of a counted noun: "1 page", "3 pages".
std::string Count(int n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

} // namespace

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
    return "";
}

std::string FailedImagesText(const ExportOutcome& outcome) {
    if (outcome.failedImages <= 0)
        return "";
    std::string text = std::to_string(outcome.failedImages) + " of " +
                       Count(outcome.imageCount, "image") + " not written";
    if (!outcome.firstFailedFile.empty() || !outcome.firstFailedReason.empty()) {
        text += " (" + outcome.firstFailedFile;
        if (!outcome.firstFailedFile.empty() && !outcome.firstFailedReason.empty())
            text += ": ";
        text += outcome.firstFailedReason + ")";
    }
    return text;
}

std::string RescuedImagesText(const ExportOutcome& outcome) {
    if (outcome.rescuedImages <= 0)
        return "";
    return Count(outcome.rescuedImages, "image") + " rescued from a damaged document";
}

std::string OutcomeStatus(const ExportOutcome& outcome) {
    if (outcome.IsClean())
        return "Done";
    if (outcome.failure == DocumentFailure::Aborted)
        return "Aborted";
    return "Failed: " + OutcomeShortReason(outcome);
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
        if (outcome.pageCount > 0)
            text << failed << " of " << Count(outcome.pageCount, "page");
        else
            text << Count(failed, "page");
        text << " not drawn (page " << first.page;
        if (!first.reason.empty())
            text << ": " << first.reason;
        text << ").\n";
    }
    if (outcome.failedImages > 0)
        text << FailedImagesText(outcome) << ".\n";
    if (outcome.rescuedImages > 0)
        text << RescuedImagesText(outcome) << ".\n";
    const int written = outcome.WrittenCount();
    text << (written == 0 ? std::string("No image") : Count(written, "image"))
         << " written.";
    return text.str();
}

std::string BatchTitle(const std::string& title, int exported, int failed, int aborted) {
    if (failed <= 0 && aborted <= 0)
        return title;
    std::string counts;
    const auto add = [&counts](int count, const char* what) {
        if (count > 0)
            counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    add(exported, "exported");
    add(failed, "failed");
    add(aborted, "aborted");
    return title + " - " + counts;
}
