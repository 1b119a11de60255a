// The --json report of the real executable against docs/report.schema.json, checked by a real
// validator (Debian's python3-jsonschema): documents done, with problems of each kind, failed and
// listed, with digests, masks, repeats, resumed lines and names that are not UTF-8. A strict
// schema: a key it does not name, or a line that breaks its rules, fails the check.
#include "ChildProcess.h"
#include "DocumentStatus.h"
#include "FixtureData.h"
#include "OutcomeJson.h"
#include "PdfWriter.h"
#include "StatusLine.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// One byte per pixel, so the data of an image that uses this must be exactly width times height
// bytes long: the 2 by 1 image below takes "\x10\x20".
const std::string kGrey = "/ColorSpace /DeviceGray /BitsPerComponent 8";

ChildRun Tool(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{FOLINEX_EXPORT_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, cwd);
}

// Checks all files in one run of the validator, with the schema's path ahead of the reports.
// Callers look at the exit status and also at the closing count in its output, such as "1 lines, 1
// invalid".
ChildRun Validate(const std::vector<std::string>& files) {
    std::vector<std::string> argv{FOLINEX_PYTHON3, FOLINEX_VALIDATOR, FOLINEX_REPORT_SCHEMA};
    argv.insert(argv.end(), files.begin(), files.end());
    return RunChild(argv);
}

// The documents of every kind of outcome, in folder in.
void WriteDocuments(const std::string& in) {
    // A failed ASSERT leaves only the function it stands in, and it can stand only in one that
    // returns void. The calling test runs on after it.
    ASSERT_EQ(0, mkdir(in.c_str(), 0755));
    PdfWriter clean;
    // Only the start and end markers of a JPEG around 300 bytes of noise: no picture could be
    // decoded from it, so a change that makes the export decode such data would show in the
    // results of this document.
    const int jpeg = clean.AddImage(
        4, 4, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
        "\xff\xd8" + PseudoRandomBytes(300, 1) + "\xff\xd9");
    const int grey = clean.AddImage(2, 1, kGrey, "\x10\x20");
    const int mask = clean.AddImage(8, 1, "/ImageMask true", "\x0F");
    // The grey image is drawn twice on this page, which gives the report an image marked as a
    // repeat.
    clean.AddImagePage({jpeg, grey, mask, grey});
    // An inline image has no object of its own: its keys and its single data byte, 0x33, stand in
    // the page's content between BI and EI.
    clean.AddPage("BI /W 1 /H 1 /CS /G /BPC 8 ID \x33 EI");
    ASSERT_TRUE(clean.WriteTo(in + "/clean.pdf"));

    PdfWriter masked;
    // The length is given because the data starts with a zero byte, where a plain literal would
    // end. The mask is added before its image, whose dictionary needs the reference to it. Two RGB
    // pixels then take the six bytes of 'x'.
    const int alpha = masked.AddImage(2, 1, kGrey, std::string("\x00\xff", 2));
    masked.AddImagePage({masked.AddImage(
        2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask " + PdfWriter::Ref(alpha),
        std::string(6, 'x'))});
    ASSERT_TRUE(masked.WriteTo(in + "/masked.pdf"));

    PdfWriter errors;
    const int a = errors.AddImage(1, 1, kGrey, "\x01");
    const int b = errors.AddImage(1, 1, kGrey, "\x02");
    // The cm operator takes six numbers and gets one, and /C is not among the resources. The sound
    // images /A and /B stand on both sides of the first error, so the page has errors and images
    // at once.
    errors.AddPage("/A Do 0 cm /B Do /C Do", "<< /XObject << /A " + PdfWriter::Ref(a) + " /B " +
                                                  PdfWriter::Ref(b) + " >> >>");
    ASSERT_TRUE(errors.WriteTo(in + "/errors.pdf"));

    PdfWriter cut;
    cut.AddImagePage({cut.AddImage(8, 1, "/ImageMask true", "\x0F")});
    // The search starts at the mask's data byte, finds the endobj that closes this image and keeps
    // seven bytes from there: the six letters and the one byte after them. The image stays whole
    // while everything behind it in the file is gone.
    const std::string bytes = cut.Build();
    ASSERT_TRUE(WriteFile(in + "/cut.pdf",
                          bytes.substr(0, bytes.find("endobj", bytes.find("\x0F")) + 7)));

    PdfWriter missing;
    missing.AddImagePage({missing.AddImage(1, 1, kGrey, "\x03")});
    missing.AddImagePage({missing.AddImage(1, 1, kGrey, "\x04")});
    // Two pages exist but the document claims three, so the last one cannot be found.
    missing.SetPageCountOverride(3);
    ASSERT_TRUE(missing.WriteTo(in + "/missing-page.pdf"));

    PdfWriter locked;
    locked.AddImagePage({locked.AddImage(1, 1, kGrey, "\x05")});
    // None of the runs below passes a password, so this document fails with needs_password.
    locked.EncryptWithPassword("s3cret");
    ASSERT_TRUE(locked.WriteTo(in + "/locked.pdf"));

    ASSERT_TRUE(WriteFile(in + "/junk.pdf", "not a PDF"));
    // The byte 0xff occurs nowhere in valid UTF-8, so this name cannot stand as it is in JSON text
    // and brings the "_bytes" keys into the report.
    ASSERT_TRUE(WriteFile(in + "/name-\xff.pdf", clean.Build()));
    ASSERT_EQ(0, mkdir((in + "/empty").c_str(), 0755));
}

TEST(ReportSchema, EveryLineOfRealReportsIsValid) {
    TempDir dir;
    WriteDocuments(dir / "in");
    // The paths are relative to the working folder that Tool sets. in/gone.pdf is not created
    // anywhere, which makes it the input that cannot be opened.
    const std::vector<std::string> inputs = {
        "in/clean.pdf",      "in/masked.pdf", "in/errors.pdf",  "in/cut.pdf",
        "in/missing-page.pdf", "in/locked.pdf", "in/junk.pdf", "in/name-\xff.pdf",
        "in/empty",          "in/gone.pdf"};
    const auto with = [&inputs](std::vector<std::string> args) {
        args.insert(args.end(), inputs.begin(), inputs.end());
        return args;
    };
    // Each run adds forms of lines that the others lack. Page 9 of the two-page clean.pdf is out
    // of range, and a minimum of 4x4 skips the 2 by 1 grey image as small.
    const struct {
        const char* report;
        std::vector<std::string> args;
    } runs[] = {
        {"written.jsonl", with({"--json", "--sha256", "-o", "out"})},
        {"listed.jsonl", with({"--json", "--list", "-o", "out"})},
        {"alpha.jsonl", with({"--json", "--alpha", "--unique", "-j", "2", "-o", "out-alpha"})},
        {"pages.jsonl", {"--json", "--pages", "9", "-o", "out-pages", "in/clean.pdf"}},
        {"small.jsonl", with({"--json", "--min-size", "4x4", "-o", "out-small"})},
        {"shard.jsonl", with({"--json", "--shard", "1/2", "-o", "out-shard"})},
    };
    std::vector<std::string> reports;
    for (const auto& run : runs) {
        const ChildRun result = Tool(run.args, dir.path());
        // Status 1 holds for the --pages run too: its only input fails because of the page range.
        // Standard output is the report and is saved as it came, in the working folder, where
        // --resume can name it.
        EXPECT_EQ(1, result.status) << run.report << ": some documents fail\n" << result.err;
        ASSERT_TRUE(WriteFile(dir / run.report, result.out));
        reports.push_back(dir / run.report);
    }
    // Lines taken over from the first report.
    const ChildRun resumed =
        Tool(with({"--json", "--sha256", "--resume", "written.jsonl", "-o", "out"}), dir.path());
    // Without at least one line taken over, the file would hold fresh lines only and the resumed
    // form would go unchecked.
    EXPECT_NE(std::string::npos, resumed.out.find("\"resumed\":true")) << resumed.err;
    ASSERT_TRUE(WriteFile(dir / "resumed.jsonl", resumed.out));
    reports.push_back(dir / "resumed.jsonl");

    // Each kind of line is there to be checked.
    std::string all;
    for (const std::string& report : reports)
        all += ReadFile(report);
    // A schema check says nothing about a form that does not occur. Each part must therefore turn
    // up in at least one of the reports, whichever it is.
    for (const char* part :
         {"\"status\":\"done\"", "\"status\":\"problems\"", "\"status\":\"failed\"",
          "\"reason_code\":\"page_errors\"", "\"reason_code\":\"damaged_in_part\"",
          "\"reason_code\":\"needs_password\"", "\"reason_code\":\"damaged\"",
          "\"reason_code\":\"cannot_open\"", "\"reason_code\":\"no_pdf_files\"",
          "\"reason_code\":\"bad_page_range\"", "\"input_bytes\"", "\"file_bytes\"",
          "\"root_bytes\"", "\"alpha\":\"smask\"", "\"repeat\":true", "\"rescued\":true",
          "\"inline\":true", "\"sha256\":\"", "\"files_key\":\"--", "\"summary\"",
          "\"bbox\":[", "\"ppi\":[", "\"skipped\":\"small\"", "\"shard\":{"})
        EXPECT_NE(std::string::npos, all.find(part)) << part;

    const ChildRun check = Validate(reports);
    EXPECT_EQ(0, check.status) << check.out << check.err;
    EXPECT_NE(std::string::npos, check.out.find(" lines, 0 invalid")) << check.out;
}

// Every failure of the table, and every way a document has problems, makes a line that the
// schema takes, with a reason code it names: a failure added without its code in the schema (an
// engine crash, say, which no sound test document brings about) fails here.
TEST(ReportSchema, EveryFailureAndProblemHasACodeTheSchemaNames) {
    std::vector<std::pair<ExportOutcome, bool>> outcomes; // and whether a password was given
    // The loop ends at EngineCrash, so a new failure is covered here only if its value lies below
    // that one. Value 0 is left out, and the outcomes with problems further down are built without
    // setting a failure.
    for (int f = 1; f <= static_cast<int>(DocumentFailure::EngineCrash); ++f) {
        ExportOutcome o;
        o.failure = static_cast<DocumentFailure>(f);
        o.failureText = "text";
        outcomes.push_back({o, false});
    }
    // The loop above has this failure without a password. The flag is the only way for ReasonCode
    // to tell a wrong password from a missing one.
    ExportOutcome wrongPassword;
    wrongPassword.failure = DocumentFailure::NeedsPassword;
    outcomes.push_back({wrongPassword, true});
    ExportOutcome foreignLink;
    foreignLink.failure = DocumentFailure::OutputFolder;
    foreignLink.folderFailure = FolderFailure::ForeignLink;
    outcomes.push_back({foreignLink, false});
    ExportOutcome rescued; // damaged, its images came out
    rescued.damage = "no trailer";
    rescued.imageCount = rescued.rescuedImages = rescued.written[0] = 1;
    outcomes.push_back({rescued, false});
    // Keeps the damage text and sets the three counts back to 0, so that the two outcomes differ
    // only in whether an image came out.
    ExportOutcome nothingRescued = rescued;
    nothingRescued.imageCount = nothingRescued.rescuedImages = nothingRescued.written[0] = 0;
    outcomes.push_back({nothingRescued, false});
    ExportOutcome failedPage;
    failedPage.pageCount = 2;
    failedPage.failedPages.push_back({2, "no contents"});
    outcomes.push_back({failedPage, false});
    ExportOutcome pageErrors;
    pageErrors.pageCount = 2;
    pageErrors.pageErrors.push_back({1, "Too few (0) args to 'cm' operator"});
    outcomes.push_back({pageErrors, false});
    ExportOutcome failedImage;
    failedImage.imageCount = failedImage.failedImages = 1;
    outcomes.push_back({failedImage, false});

    std::string report;
    for (const auto& [o, bPassword] : outcomes) {
        DocumentFacts facts;
        facts.reasonCode = ReasonCode(o, bPassword);
        EXPECT_FALSE(facts.reasonCode.empty()) << ReasonOf(o, bPassword);
        const DocumentStatus status = StatusOf(o);
        // Guards the list itself: an outcome that counted as done would need no reason code and
        // would prove nothing here.
        EXPECT_NE(status, DocumentStatus::Done) << facts.reasonCode;
        report += ReportJson("in.pdf", "out/in", status, ReasonOf(o, bPassword), &o, false,
                             facts) +
                  "\n";
    }
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "codes.jsonl", report));
    const ChildRun check = Validate({dir / "codes.jsonl"});
    EXPECT_EQ(0, check.status) << check.out << check.err << report;
    // The exact number of lines is compared, so an outcome whose line got lost or ran into the
    // next one is noticed even when the rest is valid.
    EXPECT_NE(std::string::npos,
              check.out.find(std::to_string(outcomes.size()) + " lines, 0 invalid"))
        << check.out;
    EXPECT_NE(std::string::npos, report.find("\"reason_code\":\"engine_crash\"")) << report;
}

// The schema is strict: a key it does not name, a failed document without a code or with a code
// of "problems", and a summary with a key less each fail.
TEST(ReportSchema, LinesThatBreakTheContractAreRejected) {
    TempDir dir;
    ASSERT_EQ(0, mkdir((dir / "in").c_str(), 0755));
    ASSERT_TRUE(WriteFile(dir / "in/junk.pdf", "not a PDF"));
    const ChildRun run = Tool({"--json", "-o", "out", "in/junk.pdf"}, dir.path());
    const std::vector<std::string> lines = Lines(run.out);
    // One line for the document and one for the summary. The rows below alter copies of these two.
    ASSERT_EQ(2u, lines.size()) << run.out;
    const std::string& failed = lines[0];
    const std::string& summary = lines[1];
    // Changes the first occurrence in its own copy of the text. If the pattern is missing, the
    // check fails and the text comes back unchanged, since replacing at npos would throw.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from << " in " << text;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Each row breaks one rule in a line that is otherwise real. The key bbox is known to the
    // reports, but not at the top level of a document's line.
    const struct {
        const char* reason;
        std::string line;
    } rows[] = {
        {"a key the schema does not name", replaced(failed, "{\"input\"", "{\"bbox\":1,\"input\"")},
        {"a failed document without a reason code",
         replaced(failed, "\"reason_code\":\"damaged\"", "\"reason_code\":null")},
        {"a failed document with the code of problems",
         replaced(failed, "\"reason_code\":\"damaged\"", "\"reason_code\":\"pages_failed\"")},
        {"a done document with a reason code",
         replaced(failed, "\"status\":\"failed\"", "\"status\":\"done\"")},
        {"a summary without a key", replaced(summary, "\"interrupted\":false", "\"x\":0")},
    };
    ASSERT_TRUE(WriteFile(dir / "sound.jsonl", run.out));
    // The unchanged lines must pass first; only then can a rejection below be put down to the one
    // change in its row.
    EXPECT_EQ(0, Validate({dir / "sound.jsonl"}).status);
    for (const auto& row : rows) {
        ASSERT_TRUE(WriteFile(dir / "broken.jsonl", row.line + "\n"));
        const ChildRun check = Validate({dir / "broken.jsonl"});
        EXPECT_EQ(1, check.status) << row.reason << "\n" << check.out << check.err;
        // Python also exits with 1 on an uncaught exception. The count shows that the validator
        // read the line and judged it.
        EXPECT_NE(std::string::npos, check.out.find("1 lines, 1 invalid")) << row.reason;
    }
}

} // namespace
