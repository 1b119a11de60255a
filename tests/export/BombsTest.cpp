// Small documents whose cost lies in what the engine would make of them, each defused where it
// starts: what is not done is asserted (the heap the export holds at its peak, the forms the engine
// runs, the files written), never a time. The bench's bombs.sh runs them at full scale.
#include "AllocationWatch.h"
#include "BombFixtures.h"
#include "ExportRun.h"
#include "FixtureData.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The engine's reports of the unknown operator that marks each run of a form.
int FormRuns(const ExportRun& run, const ExportOutcome& outcome) {
    // The sum takes in the suppressed errors because a form run whose report was not printed
    // leaves no marker in the text. A suppressed error of another kind is counted too, so the
    // result may be too high, which keeps the "less than 200" checks strict.
    int printed = 0;
    for (size_t at = run.err.find("'fx'"); at != std::string::npos;
         at = run.err.find("'fx'", at + 1))
        ++printed;
    return printed + outcome.suppressedErrors;
}

// One row of the table. Rows are brace-initialised in field order, so a new field belongs at the
// end, or each row has to change with it.
struct BombCase {
    const char* name;
    const char* reason;
    // Called in the test body, so listing the cases builds no document, and each test builds only
    // its own.
    std::function<std::string()> make;
    // Null where the default limits are to do the work.
    std::function<void(ExportOptions&)> tune; // lowers the bounds to the fixture's scale
    int64_t maxHeapBytes;                     // the bound on the heap held at once
    // Checked twice: against the outcome's own count and against what lies in the folder.
    int written;                              // files written
    bool bClean;                              // done without problems
    // Null where the common checks of the test body are enough.
    std::function<void(const ExportRun&, const ExportOutcome&)> check;
};

// The heap bound is 8 MiB throughout: half of what the 16 MiB streams decode to, so holding one of
// them whole would break it.
std::vector<BombCase> Cases() {
    const int64_t MiB = int64_t(1) << 20;
    return {
        {"IccProfile",
         "an ICC profile decoding to 16 MiB past a bound of 1 MiB is never read by "
         "the engine: the image takes its alternate space and its record says so",
         [] { return bombs::OversizedIccProfile(16 << 20); },
         [](ExportOptions& o) { o.limits.maxProfileBytes = 1 << 20; }, 8 * MiB, 1, true,
         [](const ExportRun&, const ExportOutcome& outcome) {
             // An ASSERT in a check returns from the lambda only. It guards the indexing that
             // follows, and as the check is the last step of the test, nothing else is lost.
             ASSERT_EQ(1u, outcome.images.size());
             EXPECT_NE(std::string::npos,
                       outcome.images[0].warning.find("decodes to more than 1 MiB: its colours are "
                                                      "those of the profile's alternate space"))
                 << outcome.images[0].warning;
         }},
        {"FontProgram", "a Type 1 font program decoding to 16 MiB is never read by the engine",
         [] { return bombs::OversizedFontProgram(16 << 20); },
         [](ExportOptions& o) { o.limits.maxFontBytes = 1 << 20; }, 8 * MiB, 1, true, nullptr},
        {"ToUnicode", "a ToUnicode CMap decoding to 16 MiB is never read by the engine",
         [] { return bombs::OversizedToUnicode(16 << 20); },
         [](ExportOptions& o) { o.limits.maxFontBytes = 1 << 20; }, 8 * MiB, 1, true, nullptr},
        {"FreeText", "a FreeText annotation without appearance is not laid out by the engine",
         [] { return bombs::FreeTextWithoutAppearance(6000); }, nullptr, 8 * MiB, 0, true, nullptr},
        {"FieldTree", "the field tree (2^13 paths) is never built",
         [] { return bombs::FieldTreeFanOut(13); }, nullptr, 8 * MiB, 1, true, nullptr},
        {"ObjectNumber",
         "36 bytes naming object 33,000,000: refused before a table is sized "
         "after it",
         [] { return bombs::HugeObjectNumber(33000000); }, nullptr, 8 * MiB, 0, false,
         [](const ExportRun&, const ExportOutcome& outcome) {
             EXPECT_EQ(DocumentFailure::Damaged, outcome.failure);
             EXPECT_EQ("it names object 33000000, more than a file of 36 bytes can hold",
                       outcome.failureText);
         }},
        {"FormFanOut",
         "forms each drawing the next 4 times, 8 deep, around one image, its draws "
         "capped at 100: the forms stop running at the cap (65536 draws and 87381 "
         "runs of forms without it)",
         [] { return bombs::FormFanOut(4, 8, true, true); },
         [](ExportOptions& o) { o.limits.maxDrawsPerObject = 100; }, 8 * MiB, 100, false,
         [](const ExportRun& run, const ExportOutcome& outcome) {
             // Why 200: if the nesting is walked depth first, 100 draws take 100 innermost forms,
             // then 25, 7 and 2 of the levels around them and one of each of the five outermost,
             // 139 runs in all. The bound leaves some room but is far below the 87381 of the whole
             // tree.
             EXPECT_LT(FormRuns(run, outcome), 200);
             ASSERT_EQ(1u, outcome.failedPages.size());
             EXPECT_EQ("Page 1: image object 3 is drawn more than 100 times: its later draws are "
                       "capped, not written",
                       outcome.failedPages[0].reason);
             // A capped page is listed as failed and still counts as drawn, since its first 100
             // draws were written.
             EXPECT_EQ(1, outcome.pagesDrawn);
             // Draws past the cap are no image failures; the page's single reason stands for all
             // of them.
             EXPECT_EQ(0, outcome.failedImages);
         }},
        {"FormFanOutOfSmallImages",
         "the fan-out with a minimum size its image misses: the draws past the cap are "
         "neither skipped records nor runs of forms (the cap comes before the size)",
         [] { return bombs::FormFanOut(4, 8, true, true); },
         [](ExportOptions& o) {
             o.limits.maxDrawsPerObject = 100;
             // Makes each draw of the image a "small" one, so no file is written and only the cap
             // can end the work.
             o.minWidth = 3;
         },
         8 * MiB, 0, false,
         [](const ExportRun& run, const ExportOutcome& outcome) {
             EXPECT_LT(FormRuns(run, outcome), 200);
             // Exactly the cap. Were the size tested first, small draws would not count towards
             // the cap and the whole fan-out would be recorded.
             EXPECT_EQ(100, outcome.skippedSmall);
             ASSERT_EQ(100u, outcome.images.size());
             for (const ImageRecord& record : outcome.images)
                 EXPECT_EQ("small", record.skipped);
             EXPECT_EQ(1u, outcome.failedPages.size());
         }},
        {"FormFanOutOfOneDistinctImage",
         "the fan-out with distinct images: one file, the draws up to the cap are "
         "repeats of its number, those past it are not recorded",
         [] { return bombs::FormFanOut(4, 8, true, true); },
         [](ExportOptions& o) {
             o.limits.maxDrawsPerObject = 100;
             o.bUniqueImages = true;
         },
         8 * MiB, 1, false,
         [](const ExportRun& run, const ExportOutcome& outcome) {
             EXPECT_LT(FormRuns(run, outcome), 200);
             // The 100 draws allowed are one written file and 99 repeats of it.
             EXPECT_EQ(99, outcome.repeatedDraws);
             ASSERT_EQ(100u, outcome.images.size());
             for (const ImageRecord& record : outcome.images)
                 EXPECT_EQ(0, record.number);
             EXPECT_EQ(1u, outcome.failedPages.size());
         }},
        {"PatternFanOut",
         "tiling patterns each filling with the next 4 times, 8 deep, around "
         "one image, its draws capped at 100: the cells stop being drawn",
         [] { return bombs::PatternFanOut(4, 8, true); },
         [](ExportOptions& o) { o.limits.maxDrawsPerObject = 100; }, 8 * MiB, 100, false,
         [](const ExportRun& run, const ExportOutcome& outcome) {
             // The same shape as the forms, 4 wide and 8 deep, hence the same bound on runs.
             EXPECT_LT(FormRuns(run, outcome), 200);
             EXPECT_EQ(1u, outcome.failedPages.size());
         }},
        {"FormsDrawingNothing",
         "forms each drawing the next 4 times, 8 deep, around a path: no "
         "form is run at all",
         [] { return bombs::FormFanOut(4, 8, false, true); }, nullptr, 8 * MiB, 0, true,
         [](const ExportRun& run, const ExportOutcome& outcome) {
             // Zero needs both terms of the count to be zero: no marker printed and no error
             // suppressed.
             EXPECT_EQ(0, FormRuns(run, outcome)) << run.err.substr(0, 500);
         }},
        {"FormInheritingItsImage",
         "not a bomb: a form whose own resources lack the image it "
         "draws takes it from the page's, and is run",
         [] {
             // Guards against skipping too much: judged by its own resources alone, this form
             // would seem to draw no image, and no file would be written.
             PdfWriter pdf;
             const int image =
                 pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", "x");
             const int form = pdf.AddStream(
                 "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << >> >>",
                 "/Im0 Do");
             pdf.AddPage("/Fm0 Do", "<< /XObject << /Im0 " + PdfWriter::Ref(image) + " /Fm0 " +
                                        PdfWriter::Ref(form) + " >> >>");
             return pdf.Build();
         },
         nullptr, 8 * MiB, 1, true, nullptr},
        {"FormOfAnInlineImage", "not a bomb: a form with no resources but an inline image is run",
         [] {
             // Here the image is in the content itself, so empty resources do not prove that a
             // form draws none.
             PdfWriter pdf;
             const int form =
                 pdf.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << >>",
                               "BI /W 1 /H 1 /CS /G /BPC 8 ID x EI");
             pdf.AddPage("/Fm0 Do", "<< /XObject << /Fm0 " + PdfWriter::Ref(form) + " >> >>");
             return pdf.Build();
         },
         nullptr, 8 * MiB, 1, true, nullptr},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BombCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const BombCase& c, std::ostream* os) {
    *os << c.name;
}

class Bomb : public testing::TestWithParam<BombCase> {};

TEST_P(Bomb, IsDefusedWhereItStarts) {
    const BombCase& c = GetParam();
    SCOPED_TRACE(c.reason);
    TempDir dir;
    // The document is built and written before the watch begins, so the fixture's own memory is
    // not part of the peak.
    ASSERT_TRUE(WriteFile(dir / "bomb.pdf", c.make()));
    ExportOptions options;
    // Set for each case, as the checks read outcome.images; it comes before tune, which could
    // still override it.
    options.bRecordImages = true;
    if (c.tune)
        c.tune(options);
    ExportOutcome outcome;
    ExportRun run;
    int64_t peak = 0;
    {
        // The scope holds the export alone; run, outcome and peak are declared outside it because
        // the expectations below need them.
        AllocationWatch watch;
        run = RunExport(dir / "bomb.pdf", dir / "doc", options, outcome);
        peak = watch.PeakBytes();
    }
    EXPECT_EQ(c.bClean, outcome.IsClean()) << run.err.substr(0, 2000);
    EXPECT_EQ(c.written, outcome.WrittenCount());
    // Catches a file left behind that the outcome does not count.
    EXPECT_EQ(static_cast<size_t>(c.written), ListFolderExcept(dir.path(), "bomb.pdf").size());
    // Without a working watch the peak says nothing, so only this check is dropped and the others
    // still hold.
    if (AllocationWatch::IsAvailable()) {
        EXPECT_LT(peak, c.maxHeapBytes);
    }
    if (c.check)
        c.check(run, outcome);
}

INSTANTIATE_TEST_SUITE_P(Table, Bomb, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<BombCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and made of letters, digits and underscores only.
                             return std::string(info.param.name);
                         });

} // namespace
