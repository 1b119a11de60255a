// The words for an export's outcome: the status column's short reason and the tooltip's account.
#include "OutcomeText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a row's outcome from a common base: a document of four pages, all drawn, with no failure
// set. The callback changes just the fields its row is about, and the remaining fields keep the
// defaults of ExportOutcome.
ExportOutcome Outcome(const std::function<void(ExportOutcome&)>& fill) {
    ExportOutcome outcome;
    outcome.pageCount = 4;
    outcome.pagesDrawn = 4;
    fill(outcome);
    return outcome;
}

// An empty fullText means there is nothing to explain, as for a clean export, with or without
// images.
struct OutcomeCase {
    const char* reason;
    ExportOutcome outcome;
    const char* status;
    const char* fullText;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.reason;
}

class OutcomeTextTable : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(OutcomeTextTable, StatusAndFullText) {
    const OutcomeCase& c = GetParam();
    // Both texts are computed from the same outcome, so a row also shows that the short status and
    // the long account agree.
    EXPECT_EQ(OutcomeStatus(c.outcome), c.status) << c.reason;
    EXPECT_EQ(OutcomeFullText(c.outcome), c.fullText) << c.reason;
    // The status is the short reason behind "Failed: " (abort and success have words of their own).
    const std::string status = c.status;
    // Searching backwards from position 0 can match at the very start only, so this asks whether
    // the status begins with "Failed: ". Those 8 characters are then cut off: "Failed: disk full"
    // leaves "disk full". "Done" and "Aborted" skip the check.
    if (status.rfind("Failed: ", 0) == 0) {
        EXPECT_EQ(OutcomeShortReason(c.outcome), status.substr(8)) << c.reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OutcomeTextTable,
    ::testing::Values(
        OutcomeCase{"clean, with images", Outcome([](ExportOutcome& o) { o.written[0] = 3; }),
                    "Done", ""},
        OutcomeCase{"clean, no image at all", Outcome([](ExportOutcome&) {}), "Done", ""},
        OutcomeCase{"cannot be opened",
                    Outcome([](ExportOutcome& o) {
                        o.failure = DocumentFailure::CannotOpen;
                        o.failureText = "Unable to open file.";
                        o.pageCount = o.pagesDrawn = 0;
                    }),
                    "Failed: cannot be opened",
                    "The document cannot be opened: Unable to open file.\n"
                    "No image written."},
        OutcomeCase{"damaged",
                    Outcome([](ExportOutcome& o) {
                        o.failure = DocumentFailure::Damaged;
                        o.failureText = "PDF file was damaged and couldn't be repaired";
                    }),
                    "Failed: damaged",
                    "The document is not a PDF, or is damaged beyond repair: PDF file was damaged "
                    "and couldn't be repaired.\nNo image written."},
        OutcomeCase{"password: the engine's text only repeats it",
                    Outcome([](ExportOutcome& o) {
                        o.failure = DocumentFailure::NeedsPassword;
                        o.failureText = "Encryption credentials required";
                    }),
                    "Failed: needs a password",
                    "The document is encrypted and needs a password.\nNo image written."},
        OutcomeCase{"engine",
                    Outcome([](ExportOutcome& o) {
                        o.failure = DocumentFailure::EngineNotStarted;
                        o.failureText = "the PDF engine could not be started";
                    }),
                    "Failed: PDF engine not started",
                    "The PDF engine could not be started.\nNo image written."},
        OutcomeCase{"disk full after some images",
                    Outcome([](ExportOutcome& o) {
                        o.failure = DocumentFailure::OutputFull;
                        o.failureText = "No space left on device";
                        o.pagesDrawn = 2;
                        o.written[2] = 16;
                        o.imageCount = 17;
                        o.failedImages = 1;
                        o.firstFailedFile = "/out/r-016.ppm";
                        o.firstFailedReason = "No space left on device";
                    }),
                    "Failed: disk full",
                    "The output folder's disk is full: No space left on device.\n"
                    "1 of 17 images not written (/out/r-016.ppm: No space left on device).\n"
                    "16 images written."},
        OutcomeCase{"aborted keeps what was written",
                    Outcome([](ExportOutcome& o) {
                        o.failure = DocumentFailure::Aborted;
                        o.failureText = "aborted";
                        o.written[0] = 1;
                    }),
                    "Aborted", "Stopped on request.\n1 image written."},
        OutcomeCase{"time limit",
                    Outcome([](ExportOutcome& o) { o.failure = DocumentFailure::TimeLimit; }),
                    "Failed: time limit", "Stopped by the time limit.\nNo image written."},
        OutcomeCase{"pages asked for are missing",
                    Outcome([](ExportOutcome& o) {
                        o.failure = DocumentFailure::BadPageRange;
                        o.failureText = "page 9 is not in the document (4 pages)";
                    }),
                    "Failed: no such pages",
                    "The pages asked for are not in the document: page 9 is not in the document "
                    "(4 pages).\nNo image written."},
        OutcomeCase{"a page not drawn, the rest exported",
                    Outcome([](ExportOutcome& o) {
                        o.failedPages = {{2, "contents cannot be read"}, {3, ""}};
                        o.written[1] = 2;
                    }),
                    "Done with problems: pages not drawn",
                    "2 of 4 pages not drawn (page 2: contents cannot be read).\n"
                    "2 images written."},
        OutcomeCase{"images not written outweigh pages not drawn",
                    Outcome([](ExportOutcome& o) {
                        o.failedPages = {{1, "x"}};
                        o.imageCount = 1;
                        o.failedImages = 1;
                        o.firstFailedFile = "/out/r-000.ppm";
                        o.firstFailedReason = "Permission denied";
                    }),
                    "Failed: images not written",
                    "1 of 4 pages not drawn (page 1: x).\n"
                    "1 of 1 image not written (/out/r-000.ppm: Permission denied).\n"
                    "No image written."},
        OutcomeCase{"a damaged document's images rescued",
                    Outcome([](ExportOutcome& o) {
                        o.damage = "the page tree yields 1 of the 4 pages it declares";
                        o.imageCount = 3;
                        o.rescuedImages = 2;
                        o.written[2] = 3;
                    }),
                    "Done with problems: damaged, 2 images rescued",
                    "The document is damaged: the page tree yields 1 of the 4 pages it "
                    "declares.\n2 images rescued from a damaged document.\n3 images written."},
        OutcomeCase{"a page tree without pages",
                    Outcome([](ExportOutcome& o) { o.damage = "the page tree cannot be read"; }),
                    "Failed: damaged",
                    "The document is damaged: the page tree cannot be read.\nNo image written."},
        OutcomeCase{"a page drawn past an engine error",
                    Outcome([](ExportOutcome& o) {
                        o.pageErrors = {{2, "Too few (1) args to 'cm' operator"}};
                        o.imageCount = 3;
                        o.written[2] = 3;
                    }),
                    "Done with problems: pages drawn with errors",
                    "page 2 drawn past an engine error: Too few (1) args to 'cm' operator.\n"
                    "3 images written."},
        OutcomeCase{"an image refused without a file name",
                    Outcome([](ExportOutcome& o) {
                        o.imageCount = 3;
                        o.failedImages = 1;
                        o.refusedByLimit = 1;
                        o.firstFailedReason = "image data ends early";
                        o.written[2] = 2;
                    }),
                    "Failed: images not written",
                    "1 of 3 images not written (image data ends early).\n2 images written."}));

// The title counts as exported every document the status rule calls done or done with problems.
TEST(BatchCountOf, FollowsTheStatusRule) {
    const auto outcome = [](auto change) {
        ExportOutcome o;
        o.pageCount = 2;
        change(o);
        return o;
    };
    const struct {
        ExportOutcome o;
        BatchCount count;
        const char* reason;
    } rows[] = {
        {outcome([](ExportOutcome&) {}), BatchCount::Exported, "clean"},
        {outcome([](ExportOutcome& o) { o.failedPages = {{1, "x"}}; }), BatchCount::Exported,
         "a page not drawn"},
        {outcome([](ExportOutcome& o) { o.pageErrors = {{1, "x"}}; }), BatchCount::Exported,
         "a page drawn past an error"},
        {outcome([](ExportOutcome& o) {
             o.damage = "cut short";
             o.imageCount = o.rescuedImages = 2;
         }),
         BatchCount::Exported, "a damaged document whose images were rescued"},
        {outcome([](ExportOutcome& o) { o.damage = "cut short"; }), BatchCount::Failed,
         "a damaged document that gave no image"},
        {outcome([](ExportOutcome& o) { o.imageCount = o.failedImages = 1; }),
         BatchCount::Failed, "an image not written"},
        {outcome([](ExportOutcome& o) { o.failure = DocumentFailure::Aborted; }),
         BatchCount::Aborted, "stopped on request"},
        {outcome([](ExportOutcome& o) { o.failure = DocumentFailure::TimeLimit; }),
         BatchCount::Failed, "the time limit is no request"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BatchCountOf(row.o), row.count) << row.reason;
}

// The window title after a batch: counts of the batch's documents.
TEST(BatchTitle, NamesWhatDidNotExport) {
    struct Row {
        int exported, failed, aborted;
        const char* title;
        const char* reason;
    } rows[] = {
        {3, 0, 0, "Folinex", "all exported: the name alone"},
        {0, 0, 0, "Folinex", "an empty batch"},
        {1, 2, 0, "Folinex - 1 exported, 2 failed", "no aborted part when none was"},
        {0, 1, 0, "Folinex - 1 failed", "no exported part when none was"},
        {0, 2, 1, "Folinex - 2 failed, 1 aborted", "failed and aborted, none exported"},
        {2, 0, 1, "Folinex - 2 exported, 1 aborted", "an aborted document has not failed"},
        {0, 0, 1, "Folinex - 1 aborted", "only the aborted one"},
        {4, 1, 1, "Folinex - 4 exported, 1 failed, 1 aborted", "all three"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BatchTitle("Folinex", row.exported, row.failed, row.aborted), row.title)
            << row.reason;
}

} // namespace
