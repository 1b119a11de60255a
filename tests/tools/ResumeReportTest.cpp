// --resume: the lines of an earlier report read back, the rule for which of them a run may take
// in place of an export, and runs that resume (files, report lines and summary as a fresh run's).
#include "ExportToolFront.h"
#include "CRunTotals.h"
#include "ChildProcess.h"
#include "FileTree.h"
#include "OutcomeJson.h"
#include "PdfWriter.h"
#include "ResumeReport.h"
#include "TempDir.h"
#include "ToolInProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Builds the record of a 1 by 1 image on page 1 that counts as written; a caller that wants a
// failed image resets the fields itself. The object number follows from the image's number, so no
// two images of a document share one.
ImageRecord Image(int number, ImageKind kind, const std::string& file, int64_t bytes) {
    ImageRecord image;
    image.page = 1;
    image.number = number;
    image.file = file;
    image.kind = kind;
    image.width = image.height = 1;
    image.bitsPerComponent = 8;
    image.bWritten = true;
    image.bytes = bytes;
    image.objectNumber = 4 + number;
    image.generation = 0;
    return image;
}

// A line as the tool writes it: two images written, a third that failed; name: the document's
// and its root's.
std::string WrittenLine(DocumentStatus status = DocumentStatus::Done, bool bListOnly = false,
                        bool bDigests = false, const std::string& name = "a") {
    ExportOutcome outcome;
    outcome.pageCount = outcome.pagesDrawn = 1;
    outcome.images = {Image(0, ImageKind::Jpeg, "out/" + name + "-000.jpg", 100),
                      Image(1, ImageKind::Ppm, "out/" + name + "-001.ppm", 20),
                      Image(2, ImageKind::Ppm, "out/" + name + "-002.ppm", 0)};
    // The failed image keeps its file name and kind in the line. A reader that went by these alone
    // would expect a third file on disk.
    outcome.images[2].bWritten = false;
    outcome.images[2].failure = "too large";
    if (bDigests)
        outcome.images[0].sha256 = outcome.images[1].sha256 = std::string(64, 'a');
    // The counts are indexed by the value of ImageKind: 0 for .jpg and 2 for .ppm. They and the
    // 120 bytes (100 + 20) leave out the failed image and must be kept in step with the records
    // above, since nothing here computes them.
    outcome.written[0] = outcome.written[2] = 1;
    outcome.bytesWritten = 120;
    outcome.elapsedSeconds = 0.25;
    DocumentFacts facts;
    facts.size = 5000;
    // The time has all nine digits of its nanoseconds, because the resume rule tells times apart
    // down to the last one.
    facts.mtime = "2026-12-16T22:21:17.123456789Z";
    return ReportJson("in/" + name + ".pdf", "out/" + name, status, "", &outcome, bListOnly, facts);
}

TEST(ResumeReport, LinesReadBack) {
    const std::string written = WrittenLine();
    CRunTotals totals(false);
    // The unreadable rows are mostly the good line with one thing spoiled, so that each shows a
    // single reason for refusal. They matter because a line accepted by mistake could keep a
    // document from being exported.
    const struct {
        std::string line;
        ReportLineKind kind;
        const char* reason;
    } rows[] = {
        {written, ReportLineKind::Document, "a line as written"},
        {WrittenLine(DocumentStatus::Problems), ReportLineKind::Document, "with problems"},
        {ReportJson("in/b.pdf", "", DocumentStatus::Failed, "no PDF files", nullptr, false, {}),
         ReportLineKind::Document, "failed before its export: null root, size and mtime"},
        {totals.Json(1.5, 0), ReportLineKind::Summary, "the run's summary"},
        {written.substr(0, written.size() / 2), ReportLineKind::Unreadable, "cut short"},
        {written.substr(0, written.size() - 1), ReportLineKind::Unreadable, "its last brace lost"},
        {"", ReportLineKind::Unreadable, "an empty line"},
        {"[1,2]", ReportLineKind::Unreadable, "not an object"},
        {R"({"input":"in/a.pdf","status":"done"})", ReportLineKind::Unreadable, "fields missing"},
        {std::regex_replace(written, std::regex(R"("status":"done")"), R"("status":"fine")"),
         ReportLineKind::Unreadable, "a status no report writes"},
        {std::regex_replace(written, std::regex(R"("kind":"jpg")"), R"("kind":"gif")"),
         ReportLineKind::Unreadable, "a kind no report writes"},
        {std::regex_replace(written, std::regex(R"("size":5000)"), R"("size":"5000")"),
         ReportLineKind::Unreadable, "a size that is no number"},
        {R"({"summary":1})", ReportLineKind::Unreadable, "a summary that is no object"},
    };
    for (const auto& row : rows) {
        // A new document for each row, so that nothing read from one line can make up for what the
        // next one lacks.
        ReportedDocument document;
        EXPECT_EQ(ParseReportLine(row.line, document), row.kind) << row.reason << "\n" << row.line;
    }

    ReportedDocument document;
    ASSERT_EQ(ParseReportLine(written, document), ReportLineKind::Document);
    EXPECT_EQ(document.input, "in/a.pdf");
    EXPECT_EQ(document.root, "out/a");
    EXPECT_EQ(document.size, 5000);
    EXPECT_EQ(document.mtime, "2026-12-16T22:21:17.123456789Z");
    EXPECT_EQ(document.status, DocumentStatus::Done);
    EXPECT_FALSE(document.bListing);
    EXPECT_FALSE(document.bAllDigested);
    // One bit for each kind that was written, at the position of its ImageKind value: 1 for .jpg
    // plus 4 for .ppm makes 5.
    EXPECT_EQ(document.kinds, (1u << 0) | (1u << 2)) << "jpg and ppm; the failed image counts not";
    EXPECT_EQ(document.bytes, 120);
    EXPECT_EQ(document.written[0], 1);
    EXPECT_EQ(document.written[2], 1);
    const std::vector<std::pair<std::string, int64_t>> files{{"out/a-000.jpg", 100},
                                                             {"out/a-001.ppm", 20}};
    // Only the two written images are listed, with the sizes from their records, so a later run
    // can compare them with what is on disk.
    EXPECT_EQ(document.files, files);
    // The same object is filled again here, after bListing was false for the line before: parsing
    // has to set the flags anew for each line.
    ASSERT_EQ(ParseReportLine(WrittenLine(DocumentStatus::Done, true), document),
              ReportLineKind::Document);
    EXPECT_TRUE(document.bListing) << "a --list line";
    ASSERT_EQ(ParseReportLine(WrittenLine(DocumentStatus::Done, false, true), document),
              ReportLineKind::Document);
    // True although the third image has no digest: it was not written, so there is no file it
    // could describe.
    EXPECT_TRUE(document.bAllDigested);
}

// A name that is not UTF-8 is read back as its exact bytes, from base64 that must be exact too.
TEST(ResumeReport, NamesThatAreNotUtf8ReadBackByteForByte) {
    // The byte 0xe9 followed by a t is not valid UTF-8, so input, root and file names all go
    // through their base64 form in this line.
    const std::string latin1 = WrittenLine(DocumentStatus::Done, false, false, "\xe9t\xe9");
    ReportedDocument document;
    ASSERT_EQ(ParseReportLine(latin1, document), ReportLineKind::Document) << latin1;
    EXPECT_EQ(document.input, "in/\xe9t\xe9.pdf");
    EXPECT_EQ(document.root, "out/\xe9t\xe9");
    const std::vector<std::pair<std::string, int64_t>> files{{"out/\xe9t\xe9-000.jpg", 100},
                                                             {"out/\xe9t\xe9-001.ppm", 20}};
    EXPECT_EQ(document.files, files);
    // The input's base64 replaced: "aW4v" + what follows is "in/" + the rest.
    const std::regex input(R"("input_bytes":"[^"]*")");
    // Base64 writes three bytes as four characters. After the three bytes of "in/", one more byte
    // needs two padding characters, two need one, and three need none. The other rows are
    // spellings that a lenient decoder might accept but that no report writes.
    const struct {
        std::string base64;
        const char* input; // null: the line is unreadable
        const char* reason;
    } rows[] = {
        {"aW4v6Q==", "in/\xe9", "two padding characters"},
        {"aW4v6XQ=", "in/\xe9t", "one"},
        {"aW4v6XTp", "in/\xe9t\xe9", "none"},
        {"aW4v6Q", nullptr, "padding missing"},
        {"aW4v 6Q==", nullptr, "white space inside"},
        {" aW4v6Q==", nullptr, "white space before, which the decoder would skip"},
        {"aW4=6Q==", nullptr, "padding inside"},
        {"aW4v6===", nullptr, "three padding characters"},
        {"aW4v6Q-_", nullptr, "the URL alphabet"},
        {"", nullptr, "no bytes"},
    };
    for (const auto& row : rows) {
        const std::string line =
            std::regex_replace(latin1, input, "\"input_bytes\":\"" + row.base64 + "\"");
        // Makes sure the pattern was found. Otherwise the readable rows would test the original
        // line again and again.
        ASSERT_NE(line, latin1);
        EXPECT_EQ(ParseReportLine(line, document),
                  row.input ? ReportLineKind::Document : ReportLineKind::Unreadable)
            << row.reason;
        // After an unreadable line the content of document has no meaning here, so it is compared
        // only where a name is expected.
        if (row.input) {
            EXPECT_EQ(document.input, row.input) << row.reason;
        }
    }
}

TEST(ResumeReport, WhichLinesAreTaken) {
    ReportedDocument base;
    ASSERT_EQ(ParseReportLine(WrittenLine(), base), ReportLineKind::Document);
    // Agrees with every value that WrittenLine puts in its line, and the choices of each row start
    // from their defaults. The first row shows that this state resumes, so each later result comes
    // from its row's own change.
    const ResumeCandidate same{"in/a.pdf", "out/a", 5000, "2026-12-16T22:21:17.123456789Z"};
    const struct {
        // Receives the earlier document, the candidate of the present run and the options of the
        // present run, in this order, and may change any of them.
        std::function<void(ReportedDocument&, ResumeCandidate&, ResumeChoices&)> change;
        ResumeCheck check;
        const char* reason;
    } rows[] = {
        {[](auto&, auto&, auto&) {}, ResumeCheck::Resume, "nothing changed"},
        {[](auto& d, auto&, auto&) { d.status = DocumentStatus::Problems; }, ResumeCheck::Resume,
         "done with problems is done: the pages that failed would fail again"},
        {[](auto& d, auto&, auto&) { d.status = DocumentStatus::Failed; }, ResumeCheck::NotDone,
         "a failed document is tried again (interrupted, time limit, full disk)"},
        {[](auto&, auto& c, auto&) { c.size = 5001; }, ResumeCheck::OtherInput, "size changed"},
        {[](auto&, auto& c, auto&) { c.mtime = "2026-12-16T22:21:17.123456790Z"; },
         ResumeCheck::OtherInput, "modified a nanosecond later"},
        {[](auto& d, auto& c, auto&) { d.size = c.size = -1; }, ResumeCheck::OtherInput,
         "no size known proves nothing"},
        {[](auto& d, auto& c, auto&) { d.mtime = c.mtime = ""; }, ResumeCheck::OtherInput,
         "no time known proves nothing"},
        {[](auto&, auto& c, auto&) { c.input = "in/b.pdf"; }, ResumeCheck::OtherInput,
         "another input"},
        {[](auto&, auto& c, auto&) { c.root = "other/a"; }, ResumeCheck::OtherRoot,
         "another output folder"},
        {[](auto&, auto& c, auto&) { c.root = "out/a/a"; }, ResumeCheck::OtherRoot,
         "--subfolders given or dropped"},
        {[](auto&, auto& c, auto&) { c.root = "out/a (2)"; }, ResumeCheck::OtherRoot,
         "another list gives the title another number"},
        {[](auto&, auto&, auto& o) { o.bPng = true; }, ResumeCheck::OtherFormat,
         "--png now, .ppm then"},
        {[](auto& d, auto&, auto&) { d.kinds = 1u << static_cast<int>(ImageKind::Png); },
         ResumeCheck::OtherFormat, ".png then, no --png now"},
        {[](auto& d, auto&, auto& o) {
             // The kinds are replaced, not added to: the base line also has a .ppm, which alone
             // would make --png refuse it, as the row further up shows.
             d.kinds = 1u << static_cast<int>(ImageKind::Jpeg);
             o.bPng = true;
         },
         ResumeCheck::Resume, "JPEG data is .jpg with or without --png"},
        {[](auto& d, auto&, auto&) { d.kinds = 1u << static_cast<int>(ImageKind::Tif); },
         ResumeCheck::OtherFormat, ".tif then, no --native now"},
        {[](auto& d, auto&, auto& o) {
             // With --native a .jp2 is a file that the present run could write itself, so the
             // earlier one may stand for it.
             d.kinds = 1u << static_cast<int>(ImageKind::Jp2);
             o.bNative = true;
         },
         ResumeCheck::Resume, ".jp2 then, --native now"},
        {[](auto& d, auto&, auto& o) {
             // An image that has no native form may come out as .png even under --native, so this
             // kind is accepted without --png.
             d.kinds = 1u << static_cast<int>(ImageKind::Png);
             o.bNative = true;
         },
         ResumeCheck::Resume, ".png then (an ICC-based image), --native now without --png"},
        {[](auto& d, auto&, auto&) { d.bListing = true; }, ResumeCheck::OtherFormat,
         "a --list line wrote no file"},
        {[](auto& d, auto&, auto&) { d.filesKey = "--unique"; }, ResumeCheck::OtherFormat,
         "--unique then, not now"},
        {[](auto&, auto&, auto& o) { o.filesKey = "--pages=2"; }, ResumeCheck::OtherFormat,
         "--pages now, not then"},
        {[](auto& d, auto&, auto& o) { d.filesKey = o.filesKey = "--unique"; },
         ResumeCheck::Resume, "the same options that change the files, then and now"},
        {[](auto&, auto&, auto& o) { o.bSha256 = true; }, ResumeCheck::NoDigests,
         "--sha256 now, no digests then"},
        {[](auto& d, auto&, auto& o) { d.bAllDigested = o.bSha256 = true; }, ResumeCheck::Resume,
         "--sha256 now and then"},
    };
    for (const auto& row : rows) {
        // Copies for each row, so that a change made by one does not reach the next.
        ReportedDocument document = base;
        ResumeCandidate candidate = same;
        ResumeChoices choices;
        row.change(document, candidate, choices);
        EXPECT_EQ(CheckResume(document, candidate, choices), row.check) << row.reason;
    }
}

TEST(ResumeReport, RepeatedLinesAreMarkedOnce) {
    const std::string line = WrittenLine();
    const std::string marked = ResumedLine(line);
    // The position is checked along with the mark, because the line must read like one written by
    // the tool, with its keys in the usual order.
    EXPECT_NE(marked.find(R"("elapsed":0.25,"resumed":true,"pages")"), std::string::npos)
        << "where a fresh line has it: " << marked;
    // The report of a resumed run can itself be resumed, so lines that already have the mark come
    // by again and must not get a second one.
    EXPECT_EQ(ResumedLine(marked), marked) << "a line resumed twice";
    // The ordered variant keeps the keys as they stand in the text. The plain json type sorts them
    // by name, and the dump could then not equal the original line.
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(marked);
    value.erase("resumed");
    EXPECT_EQ(value.dump(), line) << "nothing else changes";
    // The quotes around elapsed are escaped inside the input's name, so a search of the bare text
    // could put the mark in the middle of that string. With no such key at the top level, the mark
    // goes to the end.
    EXPECT_EQ(ResumedLine(R"({"input":"a,\"elapsed\":1"})"),
              R"({"input":"a,\"elapsed\":1","resumed":true})")
        << "a line without elapsed; a key's name inside a string is no key";
    EXPECT_EQ(ResumedStatusLine("in/a.pdf", "out/a", DocumentStatus::Problems),
              "Resumed: in/a.pdf -> out/a (done with problems in an earlier run)");
}

// Each file below folder with its inode and modification time: what a rewrite changes.
std::map<std::string, std::string> Identities(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Both values are needed: a file replaced by a new one gets another inode, while one
        // written in place keeps its inode and gets another time. Folders are left out, as their
        // times also change when something in them comes or goes.
        struct stat st;
        if (stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files[entry.path().string()] = std::to_string(st.st_ino) + "@" +
                                           std::to_string(st.st_mtim.tv_sec) + "." +
                                           std::to_string(st.st_mtim.tv_nsec);
    }
    return files;
}

// The report without what differs between a resumed and a fresh run (times, the resumed
// marks), one entry per line, the summary's too.
std::vector<std::string> Comparable(const std::string& report) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(report)) {
        nlohmann::ordered_json value = nlohmann::ordered_json::parse(line);
        // The summary's fields lie one level deeper than a document's, so the keys must be erased
        // there. The dump keeps the order of the keys, which makes that order part of the
        // comparison.
        nlohmann::ordered_json& fields = value.contains("summary") ? value["summary"] : value;
        fields.erase("elapsed");
        fields.erase("resumed");
        lines.push_back(value.dump());
    }
    return lines;
}

// The inputs (below in/) of the status lines that start with prefix.
std::set<std::string> Inputs(const std::string& err, const std::string& in,
                             const std::string& prefix) {
    std::set<std::string> inputs;
    // Takes the text between the folder and the next space. With the prefix "Resumed: " (9) and
    // the folder "/t/in" (5), the name in "Resumed: /t/in/a.pdf -> ..." starts at 15 and ends
    // before 20: "a.pdf". The test's file names must therefore have no spaces.
    for (const std::string& line : Lines(err))
        if (line.rfind(prefix + in + "/", 0) == 0)
            inputs.insert(
                line.substr(prefix.size() + in.size() + 1,
                            line.find(' ', prefix.size()) - prefix.size() - in.size() - 1));
    return inputs;
}

// A run with --resume exports only what the earlier report does not record as done and
// unchanged, and ends with the files, report lines and summary of a fresh run.
TEST(ResumeRun, TakesWhatWasDoneAndEndsAsAFreshRun) {
    // broken.pdf is not among them: it fails in the first run, and a failed document is tried
    // again.
    const std::set<std::string> kAllDone{"a.pdf", "b.pdf", "sub/x.pdf", "x.pdf"};
    // The options go to the resumed run and to the fresh one alike, while the first run has none
    // of them. An option that changes the files thus leaves nothing to resume, and the set is
    // empty.
    const struct {
        std::function<void(const TempDir&)> change; // after the first run
        std::vector<std::string> options;           // of the resumed run and the fresh one
        std::set<std::string> resumed;
        const char* reason;
        std::vector<std::string> more = {}; // inputs below in/ of this row's runs only
    } rows[] = {
        {[](const TempDir&) {}, {}, kAllDone, "nothing changed (broken.pdf failed: tried again)"},
        {[](const TempDir& t) {
             // The first entry is the access time and the second the modification time. Second
             // 1000 of the epoch cannot be the time of a file written a moment ago, so the input
             // counts as modified with its content and size unchanged.
             const timespec times[2] = {{1000, 0}, {1000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, (t / "in/b.pdf").c_str(), times, 0), 0);
         },
         {},
         {"a.pdf", "sub/x.pdf", "x.pdf"},
         "an input modified"},
        {[](const TempDir& t) {
             // A machine failure: no summary, the last document's line cut short.
             std::vector<std::string> lines = Lines(ReadFile(t / "report"));
             // Takes away the summary, which is the last line. The line of x.pdf then becomes the
             // last one.
             lines.pop_back();
             std::string report;
             for (const std::string& line : lines)
                 report += line + "\n";
             // Removes the final newline and half of the last line: of 200 characters 100 stay.
             // What is left cannot be parsed, so x.pdf is missing from the documents resumed.
             report.resize(report.size() - lines.back().size() / 2 - 1);
             ASSERT_TRUE(WriteFile(t / "report", report));
         },
         {},
         {"a.pdf", "b.pdf", "sub/x.pdf"},
         "a report cut short inside its last line"},
        {[](const TempDir& t) { std::filesystem::remove(t / "out/b-001.ppm"); },
         {},
         {"a.pdf", "sub/x.pdf", "x.pdf"},
         "a file of the report removed"},
        {[](const TempDir&) {}, {"--png"}, {}, "--png writes other files"},
        {[](const TempDir&) {}, {"--unique"}, {}, "--unique writes fewer files"},
        {[](const TempDir&) {}, {"--pages", "1"}, {}, "--pages writes the files of some pages"},
        {[](const TempDir&) {}, {"--alpha"}, {}, "--alpha merges masks into their images"},
        {[](const TempDir&) {}, {"--no-rescue"}, {}, "--no-rescue writes no rescued images"},
        {[](const TempDir&) {}, {"--sha256"}, {}, "--sha256 needs digests the report lacks"},
        {[](const TempDir&) {}, {"--subfolders"}, {}, "other roots"},
        {[](const TempDir&) {}, {"--name", "{title}-x{n}"}, {}, "--name gives other names"},
        {[](const TempDir&) {}, {"--min-size", "2x1"}, {}, "--min-size would skip its images"},
        {[](const TempDir&) {}, {"--min-size", "1x1"}, {},
         "--min-size changes the files, even where it skips none: its line has another key"},
        {[](const TempDir&) {},
         {"--shard", "1/2", "-j", "3"},
         {"b.pdf", "sub/x.pdf"},
         "a shard takes its share of the report"},
        {[](const TempDir& t) {
             // The older time makes b.pdf be exported again, which gives --clean a leftover of
             // that document to deal with. The second planted file bears the name of the document
             // that fails. The folder is compared after both runs, so a difference in cleaning
             // would show.
             const timespec times[2] = {{1000, 0}, {1000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, (t / "in/b.pdf").c_str(), times, 0), 0);
             ASSERT_TRUE(WriteFile(t / "out/b-007.ppm", "stale"));
             ASSERT_TRUE(WriteFile(t / "out/broken-000.ppm", "of no run"));
         },
         {"--clean"},
         {"a.pdf", "sub/x.pdf", "x.pdf"},
         "--clean cleans what it exports; the files of resumed documents stay"},
        {[](const TempDir& t) {
             // Puts the report of a run that already resumed in place of the first one. The run
             // under test then reads lines that have the resumed mark.
             InProcessRun again = RunToolInProcess({"--quiet", "--json", "-r", "-j", "2", "-o", t / "out",
                                      "--resume", t / "report", t / "in"});
             ASSERT_TRUE(WriteFile(t / "report", again.out));
         },
         {},
         kAllDone,
         "the report of a resumed run resumes again"},
        {[](const TempDir&) {},
         {},
         {"a.pdf", "b.pdf", "sub/x.pdf", "x.pdf", "\xe8t\xe9.pdf", "\xe9t\xe9.pdf"},
         "Latin-1 names, alike as the report's text: their exact bytes match, files too",
         {"\xe9t\xe9.pdf", "\xe8t\xe9.pdf"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        TempDir tmp;
        ASSERT_EQ(mkdir((tmp / "in").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((tmp / "in/sub").c_str(), 0755), 0);
        // Counts the documents and decides their content. Even ones get one page and odd ones two,
        // so b.pdf has the b-001.ppm that a row above removes.
        int n = 0;
        // x.pdf twice: the second becomes "x (2)" over the whole list, resumed or not.
        std::vector<std::string> inputs{"in/a.pdf", "in/b.pdf", "in/x.pdf", "in/sub/x.pdf"};
        for (const std::string& more : row.more)
            inputs.push_back("in/" + more);
        for (const std::string& file : inputs) {
            PdfWriter pdf;
            // The pixel is ten times the document's number plus the page: 10 and 11 for b.pdf, 20
            // for x.pdf. All images differ, so one that landed under another document's name would
            // show in the file comparison.
            for (int page = 0; page <= n % 2; ++page)
                pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                               std::string(1, static_cast<char>(n * 10 + page)))});
            ++n;
            ASSERT_TRUE(pdf.WriteTo(tmp / file));
        }
        ASSERT_TRUE(WriteFile(tmp / "in/broken.pdf", "%PDF-1.4 broken"));
        const std::vector<std::string> base{"--quiet", "--json", "-r",       "-j",
                                            "2",       "-o",     tmp / "out"};
        std::vector<std::string> first = base;
        first.push_back(tmp / "in");
        const InProcessRun earlier = RunToolInProcess(first);
        // The broken document makes the run end with 1, although the others are exported.
        ASSERT_EQ(earlier.status, 1) << earlier.err;
        ASSERT_TRUE(WriteFile(tmp / "report", earlier.out));
        // Comes after the report is saved and the files are written, so it can alter inputs,
        // outputs or the report as time or a crash would.
        row.change(tmp);

        std::vector<std::string> args = base;
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back(tmp / "in");
        std::vector<std::string> resume = args;
        resume.insert(resume.end(), {"--resume", tmp / "report"});
        // Taken after the row's change, so that what the change did to the folder is not held
        // against the resumed run.
        const std::map<std::string, std::string> before = Identities(tmp / "out");
        const InProcessRun resumed = RunToolInProcess(resume);
        EXPECT_EQ(Inputs(resumed.err, tmp / "in", "Resumed: "), row.resumed) << resumed.err;
        // Only where each of the four documents is resumed may the folder stay untouched as a
        // whole; broken.pdf is tried again but leaves no file.
        if (row.resumed == kAllDone) {
            EXPECT_EQ(Identities(tmp / "out"), before) << "no file written again";
        }
        size_t marked = 0;
        for (const std::string& line : Lines(resumed.out))
            marked += line.find(R"("resumed":true)") != std::string::npos;
        // The status lines and the report are written separately, so both must agree on how many
        // documents were taken over.
        EXPECT_EQ(marked, row.resumed.size()) << resumed.out;
        // Must be read before the fresh run, which writes into the same folder and would hide a
        // file that the resumed run left out or got wrong.
        const std::map<std::string, std::string> files = FileTree(tmp / "out");

        const InProcessRun fresh = RunToolInProcess(args);
        size_t reported = 0, freshly = 0;
        // No prefix here is the start of another, so a status line counts under one of them only.
        // A document reported under two statuses, as resumed and as done, makes the sum of the
        // resumed run too high.
        for (const char* status : {"Resumed: ", "Done: ", "Done with problems: ", "Failed: "}) {
            reported += Inputs(resumed.err, tmp / "in", status).size();
            freshly += Inputs(fresh.err, tmp / "in", status).size();
        }
        EXPECT_EQ(reported, freshly) << "each document once: " << resumed.err;
        // The resumed run must return what the fresh one does, so a script that looks at the exit
        // status need not know that documents were taken over.
        EXPECT_EQ(resumed.status, fresh.status) << resumed.err;
        EXPECT_EQ(Comparable(resumed.out), Comparable(fresh.out));
        EXPECT_EQ(files, FileTree(tmp / "out"));
        // Two empty folders would also compare equal. Naming one file that must exist rules this
        // out.
        if (row.resumed.count("a.pdf")) {
            EXPECT_EQ(files.count("a-000.ppm"), 1u);
        }
    }
}

// What --resume refuses before any document is read.
TEST(ResumeRun, ReportsThatCannotBeUsed) {
    TempDir tmp;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", "x")});
    ASSERT_TRUE(pdf.WriteTo(tmp / "a.pdf"));
    // Each row is a mistake in the command line or its report file: unreadable, combined with an
    // option it does not go with, or given an empty value.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } rows[] = {
        {{"--resume", tmp / "missing", "-o", tmp / "out", tmp / "a.pdf"},
         "cannot read the report "},
        {{"--resume", tmp / "a.pdf", "--list", tmp / "a.pdf"}, "--resume does not go with --list"},
        {{"--resume=", tmp / "a.pdf"}, "--resume needs a non-empty value"},
    };
    for (const auto& row : rows) {
        const InProcessRun run = RunToolInProcess(row.args);
        // Status 2 sets a refused command apart from status 1, with which a run ends when
        // documents fail.
        EXPECT_EQ(run.status, 2) << row.err;
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
        // The refusal comes before any output folder is made, so a mistyped report name leaves no
        // trace.
        EXPECT_FALSE(std::filesystem::exists(tmp / "out"));
    }
    // Not a report at all: nothing is resumed, everything is exported.
    const InProcessRun run = RunToolInProcess({"--resume", tmp / "a.pdf", "-o", tmp / "out", tmp / "a.pdf"});
    // The PDF serves as its own report here. None of its lines can be read as a document's, which
    // costs a notice but not the export: a report that is useless only means more work.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("unreadable lines of the earlier report skipped"), std::string::npos)
        << run.err;
    // The document has one image, so exactly one file shows that it was exported in full.
    EXPECT_EQ(FileTree(tmp / "out").size(), 1u);
}

} // namespace
