// The folinex-export run in this process (its workers forked from it): inputs, output roots with
// the collision rule, status lines from the outcome records, the JSON report and the listing,
// page selection, passwords, parallel jobs and exit statuses.
#include "ExportToolFront.h"

#include "Base64Text.h"
#include "ChildProcess.h"
#include "CEngineStandIn.h"
#include "FaxFixtures.h"
#include "FileTree.h"
#include "FixtureData.h"
#include "ImageFile.h"
#include "PdfWriter.h"
#include "PngReadBack.h"
#include "TempDir.h"
#include "ToolInProcess.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One run of the tool, split so that a test can compare out and err whole: what varies with time
// is set to 0 in out, and the two summary lines are moved into members of their own. rawOut keeps
// the untouched text for tests that look at real times or at the order of the lines.
struct ToolRun {
    int status = -1;
    std::string out; // with every "elapsed" value 0, and without the summary line
    std::string err; // without the summary line
    std::string rawOut;      // as written
    std::string summary;     // the summary line of standard error ("" when none)
    std::string summaryJson; // the summary line of --json ("" when none)
};

// Takes the line that starts with prefix out of text (the last such line) into line.
void TakeLine(std::string& text, const std::string& prefix, std::string& line) {
    // Looking for a line end before prefix keeps a match in the middle of a line from counting.
    // The very first line has no line end before it, so it is tested apart. In "a\nSummary: x\nb"
    // the match is at 1, the line starts at 2, and "a\nb" is what stays in text.
    size_t at = text.rfind("\n" + prefix);
    at = at == std::string::npos ? (text.rfind(prefix, 0) == 0 ? 0 : at) : at + 1;
    if (at == std::string::npos)
        return;
    // The last line may lack a line end. substr cuts a too large count by itself, but erase needs
    // npos spelled out: with at 0, end - at + 1 would wrap to 0 and erase nothing.
    const size_t end = text.find('\n', at);
    line = text.substr(at, end - at);
    text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

ToolRun RunTool(std::vector<std::string> args, bool bTerminal = false,
                CEngineStarter* engine = nullptr) {
    // Mind the order: bTerminal comes before engine in RunTool's parameters, and after it in
    // RunToolInProcess's.
    const InProcessRun child = RunToolInProcess(std::move(args), engine, bTerminal);
    ToolRun run;
    run.status = child.status;
    run.rawOut = child.out;
    run.err = child.err;
    // Times differ from run to run; everything else must not.
    run.out = std::regex_replace(run.rawOut, std::regex(R"("elapsed":[0-9.e+-]+)"), "\"elapsed\":0");
    // Taken after the replacement above, so the summary's own "elapsed" is 0 in summaryJson as
    // well; rawOut still holds the whole line with its real value.
    TakeLine(run.out, "{\"summary\":", run.summaryJson);
    TakeLine(run.err, "Summary: ", run.summary);
    return run;
}

// A PDF of pageCount pages, page n drawing one 1x1 grey image of value n.
void WritePdf(const std::string& path, int pageCount = 1) {
    // The grey value is the page number in one byte, which lets a test tell from a file's content
    // which page it came from: page 2 is exported as a PPM whose single pixel is 02 02 02.
    PdfWriter pdf;
    for (int n = 1; n <= pageCount; ++n)
        pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(1, static_cast<char>(n)))});
    // A fatal assertion in a helper leaves only the helper: the test is marked as failed, but the
    // code after the call still runs.
    ASSERT_TRUE(pdf.WriteTo(path));
}

TEST(ExportToolRun, BadUsageExitsWithTwoAndTouchesNothing) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf");
    ASSERT_TRUE(WriteFile(tmp / "file", "x"));
    // A, FILE, MISSING and OUT at the start of an argument stand for paths in the temporary
    // folder, which are known only at run time. errStart is the beginning of the expected message,
    // with the same placeholders; messages that go on after it are compared only that far.
    const struct {
        std::vector<std::string> args;
        const char* errStart;
    } rows[] = {
        {{}, "folinex-export: no INPUT given\nTry 'folinex-export --help'.\n"},
        {{"--bogus", "A"}, "folinex-export: unknown option --bogus\n"},
        {{"-o", "FILE", "A"},
         "folinex-export: cannot use the output folder FILE: Not a directory\n"},
        {{"-o", "FILE/sub", "A"},
         "folinex-export: cannot use the output folder FILE/sub: Not a directory\n"},
        {{"--files-from", "MISSING", "-o", "OUT"},
         "folinex-export: cannot read the list MISSING: No such file or directory\n"},
        {{"--password-file", "MISSING", "A"},
         "folinex-export: cannot read the password file MISSING: No such file or directory\n"},
        {{"--name", "../{title}-{n}", "A"}, "folinex-export: --name \"../{title}-{n}\" must name"},
        {{"--name", "{title}", "A"}, "folinex-export: --name \"{title}\" must hold {title} and {n}"},
        {{"--min-size", "32", "A"}, "folinex-export: --min-size needs WIDTHxHEIGHT"},
        {{"--min-size", "0x0", "A"}, "folinex-export: --min-size needs WIDTHxHEIGHT"},
        {{"--min-size", "-3x4", "A"}, "folinex-export: --min-size needs WIDTHxHEIGHT"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args;
        std::string expected = row.errStart;
        for (const std::string& a : row.args) {
            std::string arg = a;
            for (const auto& [name, path] :
                 {std::pair<std::string, std::string>{"A", tmp / "a.pdf"},
                  {"FILE", tmp / "file"},
                  {"MISSING", tmp / "missing"},
                  {"OUT", tmp / "out"}}) {
                // Only the placeholder at the start is replaced and the rest is kept, so
                // "FILE/sub" becomes the path of the plain file followed by "/sub", a folder that
                // cannot exist.
                if (arg.rfind(name, 0) == 0) {
                    arg = path + arg.substr(name.size());
                    // Only the message's own placeholder is replaced, never letters of a path
                    // put in for an earlier argument (the temporary folder's name is random).
                    const size_t at = std::string(row.errStart).find(a);
                    // Many arguments are not repeated in the message: "A" in the --bogus row is
                    // not found, and expected stays as it is. When the argument is found, the
                    // message is rebuilt from the untouched errStart, with the real path between
                    // the text before and after it.
                    if (at != std::string::npos)
                        expected = std::string(row.errStart).substr(0, at) + arg +
                                   std::string(row.errStart).substr(at + a.size());
                }
            }
            args.push_back(arg);
        }
        ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << expected;
        // substr clamps to the length of err, so a message that is too short fails the comparison
        // instead of throwing.
        EXPECT_EQ(run.err.substr(0, expected.size()), expected);
        EXPECT_EQ(run.out, "");
        // The folder still holds just the two files made above. In the row with an unreadable list
        // this also shows that OUT is not created before the list has been read.
        EXPECT_EQ(ListFolder(tmp.path()), (std::vector<std::string>{"a.pdf", "file"})) << expected;
    }
}

TEST(ExportToolRun, HelpAndVersionGoToStandardOutput) {
    ToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    // Position 0 means that nothing, such as a message or a blank line, comes before the usage
    // text.
    EXPECT_EQ(help.out.find("Usage: folinex-export [OPTION]..."), 0u);
    EXPECT_EQ(help.err, "");
    ToolRun version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the major number is fixed here, so the rest of the version may change without touching
    // the test.
    EXPECT_EQ(version.out.rfind("folinex-export 1.", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
}

TEST(ExportToolRun, FilesAndFoldersWithTheCollisionRule) {
    TempDir tmp;
    ASSERT_EQ(mkdir((tmp / "in1").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tmp / "in2").c_str(), 0755), 0);
    WritePdf(tmp / "in1/report.pdf");
    WritePdf(tmp / "in2/report.pdf", 2);
    WritePdf(tmp / "in2/B.PDF");
    ASSERT_TRUE(WriteFile(tmp / "in2/notes.txt", "x"));
    const std::string out = tmp / "out/deep/er"; // every missing level is created

    // Names are given out in input order. in1/report.pdf comes first and gets "report"; the folder
    // in2 then yields B.PDF, with its extension in capitals, and a second report.pdf, which
    // becomes "report (2)". notes.txt is passed over, and the last argument repeats the first.
    ToolRun run = RunTool({"-o", out, tmp / "in1/report.pdf", tmp / "in2", tmp / "in1/report.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Sorted folder entries; the same file given twice is exported once.
    EXPECT_EQ(run.err, "Done: " + tmp / "in1/report.pdf" + " -> " + out +
                           "/report (1 image: 1 ppm)\n" + "Done: " + tmp / "in2/B.PDF" + " -> " +
                           out + "/B (1 image: 1 ppm)\n" + "Done: " + tmp / "in2/report.pdf" +
                           " -> " + out + "/report (2) (2 images: 2 ppm)\n");
    EXPECT_EQ(run.out, "") << "standard output carries only what was asked for";
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"B-000.ppm", "report (2)-000.ppm",
                                                         "report (2)-001.ppm", "report-000.ppm"}));
    // Files of an earlier run are replaced, not avoided.
    ToolRun again = RunTool({"-o", out + "/", tmp / "in1/report.pdf"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err.find("Done: " + tmp / "in1/report.pdf" + " -> " + out + "/report ("), 0u);
    // Still four files, the same number as after the first run: the one image was written over
    // report-000.ppm, and the trailing slash of the output folder did not lead to another place.
    EXPECT_EQ(ListFolder(out).size(), 4u);
}

TEST(ExportToolRun, FailuresCarryTheOutcomesReasonAndTheRestIsExported) {
    TempDir tmp;
    WritePdf(tmp / "good.pdf");
    ASSERT_TRUE(WriteFile(tmp / "junk.pdf", "not a PDF at all"));
    ASSERT_EQ(mkdir((tmp / "empty").c_str(), 0755), 0);
    const std::string out = tmp / "out";
    // Three inputs that fail in different ways come before the good one, so its export shows that
    // a failure does not end the batch. The status is 1 as soon as one of the inputs has failed.
    ToolRun run = RunTool({"--quiet", "-o", out, tmp / "missing.pdf", tmp / "junk.pdf",
                           tmp / "empty", tmp / "good.pdf"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 4u) << run.err;
    EXPECT_EQ(lines[0],
              "Failed: " + tmp / "missing.pdf" + ": cannot be opened: No such file or directory")
        << lines[0];
    // The rest of this line is the engine's own reason for a file that is no PDF, so only the part
    // before it is fixed.
    EXPECT_EQ(lines[1].rfind("Failed: " + tmp / "junk.pdf" + ": ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].find("could not be written"), std::string::npos) << "no guessed reason";
    // A folder without PDF files is an input that failed, with a status line of its own, not an
    // input that is silently skipped.
    EXPECT_EQ(lines[2], "Failed: " + tmp / "empty" + ": no PDF files in " + tmp / "empty");
    EXPECT_EQ(lines[3], "Done: " + tmp / "good.pdf" + " -> " + out + "/good (1 image: 1 ppm)");
    EXPECT_EQ(ListFolder(out), std::vector<std::string>{"good-000.ppm"});
}

TEST(ExportToolRun, SubFolderThatCannotBeCreatedFailsItsDocumentOnly) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf");
    WritePdf(tmp / "b.pdf");
    const std::string out = tmp / "out";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    // With --subfolders, a.pdf needs a folder out/a. A plain file of that name makes creating it
    // fail with "Not a directory", while out/b is still free for b.pdf.
    ASSERT_TRUE(WriteFile(out + "/a", "a file where the sub folder would go"));
    ToolRun run = RunTool({"--subfolders", "-o", out, tmp / "a.pdf", tmp / "b.pdf"});
    EXPECT_EQ(run.status, 1);
    // The failed document's line comes first, in input order, and the second document ends up as
    // b/b: the folder is named after the title, and so is the root inside it.
    EXPECT_EQ(run.err, "Failed: " + tmp / "a.pdf" + ": cannot use its sub folder " + out +
                           "/a/: Not a directory\nDone: " + tmp / "b.pdf" + " -> " + out + "/b/b (1 image: 1 ppm)\n");
    EXPECT_EQ(ListFolder(out + "/b"), std::vector<std::string>{"b-000.ppm"});
}

// Titles around the 255-byte name limit: every one exports, and exports again over its own files
// (a replaced file goes through a hidden name, longer than the file's own), flat and in sub
// folders; long titles that share their first 210 bytes are kept apart by " (2)". A hidden
// temporary of exactly a root's pattern, left by a killed run, and a later share's file of a
// page-split run whose coordinator was killed, go when that root is written again; look-alikes
// stay.
TEST(ExportToolRun, LongTitlesFitTheNameLimitAndExportAgain) {
    TempDir tmp;
    ASSERT_EQ(mkdir((tmp / "in").c_str(), 0755), 0);
    // A string of n copies of c. Each row uses another letter, so the roots stay apart after the
    // cut, except for the two s rows, which are meant to collide.
    const auto run = [](char c, size_t n) { return std::string(n, c); };
    std::string twoByte;
    // 125 characters of two bytes each. With ".pdf" the file name has 254 bytes, just inside the
    // limit of 255. The cut at 210 bytes falls between two characters, since 210 is even.
    for (int k = 0; k < 125; ++k)
        twoByte += "\xC3\xA9"; // 250 bytes
    // Titles longer than 210 bytes are cut to 210, and the h row sits exactly on that length and
    // stays whole. The s titles differ only in their last byte, which the cut removes. The second
    // one gives up four more bytes for " (2)", so 206 + 4 is 210 again.
    const struct {
        std::string file; // below in/
        std::string name; // the root's name
    } rows[] = {
        {run('b', 233) + ".pdf", run('b', 210)},
        {run('c', 234) + ".pdf", run('c', 210)},
        {run('d', 240) + ".pdf", run('d', 210)},
        {run('e', 247) + ".pdf", run('e', 210)},
        {run('f', 251) + ".pdf", run('f', 210)},
        {run('g', 255), run('g', 210)}, // no extension: the file name is the title
        {run('h', 210) + ".pdf", run('h', 210)},
        {twoByte + ".pdf", twoByte.substr(0, 210)},
        {run('s', 240) + "1.pdf", run('s', 210)},
        {run('s', 240) + "2.pdf", run('s', 210 - 4) + " (2)"},
    };
    // The output folder is at index 1, and the lines further down that switch to another folder
    // rely on that.
    std::vector<std::string> args = {"-o", tmp / "out"};
    std::vector<std::string> expected;
    for (const auto& row : rows) {
        WritePdf(tmp / ("in/" + row.file));
        args.push_back(tmp / ("in/" + row.file));
        expected.push_back(row.name + "-000.ppm");
    }
    // ListFolder returns sorted names, so the expected list has to be sorted as well before the
    // two are compared.
    std::sort(expected.begin(), expected.end());
    ToolRun first = RunTool(args);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(ListFolder(tmp / "out"), expected);

    // What a run killed while replacing files leaves, and names that only look like it.
    const std::string root = rows[2].name;
    // Both names have the full form of a leftover: a dot, the root, a number of three or more
    // digits, an image extension, two numbers joined by a dash, and ".tmp". The second shows that
    // neither the number nor the extension has to match a file that this run writes.
    const std::vector<std::string> left = {"." + root + "-000.ppm.4242-7.tmp",
                                           "." + root + "-1234.png.1-0.tmp"};
    // Each name misses the form in one place. In order: text after ".tmp", another root, two
    // digits, an unknown extension, no number before the dash, no dash, capitals, a foreign root,
    // and no leading dot. A looser pattern would delete one of them and fail the comparison below.
    std::vector<std::string> alike = {"." + root + "-000.ppm.4242-7.tmp.x",
                                      "." + root + "x-000.ppm.1-2.tmp",
                                      "." + root + "-00.ppm.1-2.tmp",
                                      "." + root + "-000.gif.1-2.tmp",
                                      "." + root + "-000.ppm.-2.tmp",
                                      "." + root + "-000.ppm.12.tmp",
                                      "." + root + "-000.ppm.1-2.TMP",
                                      ".other-000.ppm.1-2.tmp", root + "-000.ppm.1-2.tmp"};
    // What a page-split run's coordinator killed outright leaves (its PID no longer runs: past
    // the largest PID there can be), and names that only look like it. The share roots are named
    // after the root's first bytes, so that a share's files fit the name limit too.
    const std::string cut = root.substr(0, ImageFile::kMaxShareRootBytes);
    // The largest values give the longest possible share name. If it still has no more than
    // kMaxRootNameBytes, the image number and extension added to it fit as they do for an ordinary
    // root.
    EXPECT_EQ(ImageFile::ShareRootName(root, 9999999, SIZE_MAX, INT_MAX).size(),
              ImageFile::kMaxRootNameBytes);
    // The tool runs in this process, so this PID is sure to belong to a live process while the
    // folder is being cleared. A share file that carries it must be kept.
    const std::string running = std::to_string(getpid());
    // Two names are spelled out by hand and one comes from ShareRootName, so a change of the
    // format in the code alone makes the test fail.
    const std::vector<std::string> leftShares = {
        "." + cut + "-share-9999999-0-1-000.ppm", "." + cut + "-share-9999998-12-3-1234.png",
        ImageFile::ShareRootName(root, 9999997, 2, 1) + "-007.jpg"};
    const std::vector<std::string> alikeShares = {
        "." + cut + "-share-" + running + "-0-1-000.ppm", // its coordinator runs
        "." + root + "-share-9999999-0-1-000.ppm",        // the root uncut
        "." + cut + "-share-99999999-0-1-000.ppm",        // no PID has 8 digits
        "." + cut + "-share-9999999-0-000.ppm",           // no share number
        "." + cut + "-share-9999999-0-1-00.ppm",          // two digits
        "." + cut + "-share-9999999-0-1-000.gif",         // not an extension of ours
        "." + cut + "-share-9999999-0-1-000.ppm.x",
        "." + cut + "-share-9999999-x-1-000.ppm",
        cut + "-share-9999999-0-1-000.ppm", // not hidden
        ".other-share-9999999-0-1-000.ppm"};
    for (const std::string& name : leftShares)
        ASSERT_TRUE(WriteFile(tmp / ("out/" + name), "left"));
    for (const std::string& name : alikeShares)
        ASSERT_TRUE(WriteFile(tmp / ("out/" + name), "not left"));
    // From here on alike holds both kinds of look-alike. The loop below writes the share names a
    // second time with other bytes, which does no harm, because only the names are compared in the
    // end.
    alike.insert(alike.end(), alikeShares.begin(), alikeShares.end());
    // A folder of a left file's name is no file to remove.
    const std::string folderAlike = "." + cut + "-share-9999999-0-2-000.ppm";
    // The name fits the leftover pattern exactly, so only the check that it is a folder can keep
    // it.
    ASSERT_EQ(mkdir((tmp / ("out/" + folderAlike)).c_str(), 0755), 0);
    for (const std::string& name : left)
        ASSERT_TRUE(WriteFile(tmp / ("out/" + name), "partial"));
    for (const std::string& name : alike)
        ASSERT_TRUE(WriteFile(tmp / ("out/" + name), "not ours"));
    // The same arguments again: each root is written once more, which both replaces its files and
    // triggers the removal of its leftovers. Of the planted names only those under the d root
    // match, because root is taken from that row.
    ToolRun again = RunTool(args);
    EXPECT_EQ(again.status, 0) << again.err;
    // What must be there now is the first run's files, the look-alikes and the folder. The names
    // in left and leftShares are absent from this list, so one that survives makes the comparison
    // fail.
    std::vector<std::string> after = expected;
    after.insert(after.end(), alike.begin(), alike.end());
    after.push_back(folderAlike);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(ListFolder(tmp / "out"), after);

    // The folder is changed before --subfolders goes in at the front, since the insertion moves it
    // from index 1 to index 2.
    args[1] = tmp / "sub";
    args.insert(args.begin(), "--subfolders");
    // The first pass creates the files and the second replaces them, which is where the longer
    // hidden name comes into play. A folder that held a leftover of the replacement would list
    // more than one name.
    for (int pass = 0; pass < 2; ++pass) {
        ToolRun sub = RunTool(args);
        EXPECT_EQ(sub.status, 0) << sub.err;
        for (const auto& row : rows)
            EXPECT_EQ(ListFolder(tmp / ("sub/" + row.name)),
                      std::vector<std::string>{row.name + "-000.ppm"});
    }

    // The single-document form cuts its root's name the same way.
    ASSERT_EQ(mkdir((tmp / "single").c_str(), 0755), 0);
    for (int pass = 0; pass < 2; ++pass) {
        // The root's name of 300 bytes is itself longer than a file name may be, so the export
        // works only if it is cut before a file is created. args.back() is still the last
        // document, because the insertion above was made at the front.
        ToolRun single = RunTool({"--root", tmp / ("single/" + run('r', 300)), args.back()});
        EXPECT_EQ(single.status, 0) << single.err;
        EXPECT_EQ(ListFolder(tmp / "single"), std::vector<std::string>{run('r', 210) + "-000.ppm"});
    }
}

// The single-document form refuses a root whose folder is missing or may not be written before
// it reads the document (which does not even exist here), as -o refuses its folder.
TEST(ExportToolRun, RootInAFolderThatCannotBeWrittenExitsWithTwo) {
    TempDir tmp;
    // When the suite runs as root, the child is another user, and it must be able to pass through
    // this folder to reach the ones inside.
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    // Made by the user that runs the test, with mode 0755: others may enter and list it but not
    // write into it. mine has the same mode but is handed over, so the child can write there.
    ASSERT_EQ(mkdir((tmp / "locked").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(tmp / "file", "x"));
    ASSERT_EQ(mkdir((tmp / "mine").c_str(), 0755), 0);
    GiveToUnprivileged(tmp / "mine");
    // An empty message marks the control row, a root that can be written. TempDir's operator/
    // merely joins text, so tmp / "locked: Permission denied" is the folder's path with the end of
    // the message behind it.
    const struct {
        std::string root;
        std::string message;
    } rows[] = {
        {tmp / "locked/r", "cannot use the output folder " + tmp / "locked: Permission denied"},
        {tmp / "missing/r", "cannot use the output folder " + tmp / "missing: No such file or directory"},
        {tmp / "file/r", "cannot use the output folder " + tmp / "file: Not a directory"},
        {tmp / "mine/r", ""},
    };
    // The child is a separate process: what it stores in variables, or reports to the test
    // framework, does not come back here. It writes its findings to this file instead, in the one
    // folder that it owns.
    const std::string report = tmp / "mine/report";
    EXPECT_EQ(RunAsUnprivileged([&] {
                  std::string text;
                  for (const auto& row : rows) {
                      ToolRun run = RunTool({"--root", row.root, tmp / "absent.pdf"});
                      // One line per row: the exit status, a space and the first line of standard
                      // error. With err "x\ny\n" and status 2 this adds "2 x\n".
                      text += std::to_string(run.status) + " " +
                              run.err.substr(0, run.err.find('\n')) + "\n";
                  }
                  // 99 is no exit status that these tests expect of the tool, so a report that
                  // could not be written is not taken for a result.
                  return WriteFile(report, text) ? 0 : 99;
              }),
              0);
    // The control row must get past the check of the folder and then fail on the absent document,
    // with status 1. This proves that the other rows stop with status 2 because of their folder
    // and not because of the missing input.
    std::string expected;
    for (const auto& row : rows)
        expected += row.message.empty()
                        ? "1 Failed: " + tmp / "absent.pdf" +
                              ": cannot be opened: No such file or directory\n"
                        : "2 folinex-export: " + row.message + "\n";
    EXPECT_EQ(ReadFile(report), expected);
    // Nothing was left behind in the refused folder, not even a trial file.
    EXPECT_EQ(ListFolder(tmp / "locked"), std::vector<std::string>{});
}

// Another user's link at a sub folder's name (--subfolders) or a mirrored folder's (--mirror)
// is refused, for a run as an unprivileged user: nothing lands in the folder it points to, not
// even a folder. The user's own link is followed; a sub folder the user may not write into gives
// its reason.
TEST(ExportToolRun, AnotherUsersLinkAtASubFolderIsRefused) {
    // Only root can create links that belong to one user and then act as another, so the test
    // stops here without it.
    ASSERT_EQ(geteuid(), 0u) << "planting another user's link needs root (as CI runs)";
    TempDir tmp;
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    // The folders are handed to the export's user, out and victim included. Ordinary permissions
    // would therefore let it write through the planted links.
    for (const char* folder : {"in", "in/sub", "out", "victim", "mine"}) {
        ASSERT_EQ(mkdir((tmp / folder).c_str(), 0755), 0);
        GiveToUnprivileged(tmp / folder);
    }
    WritePdf(tmp / "in/doc.pdf");
    WritePdf(tmp / "in/own.pdf");
    WritePdf(tmp / "in/sub/deep.pdf");
    // Created after out was handed over and kept by root, so the export's user finds a sub folder
    // that exists but refuses its files.
    ASSERT_EQ(mkdir((tmp / "out/locked").c_str(), 0755), 0);
    WritePdf(tmp / "locked.pdf");
    // Planted by root: the export's user may write into victim, so only the refusal keeps it out.
    ASSERT_EQ(symlink((tmp / "victim").c_str(), (tmp / "out/doc").c_str()), 0);
    // One link for each way of making folders: out/doc is the sub folder that --subfolders wants
    // for doc.pdf, and out/sub is the folder that --mirror wants for in/sub.
    ASSERT_EQ(symlink((tmp / "victim").c_str(), (tmp / "out/sub").c_str()), 0);
    // The user's own link.
    ASSERT_EQ(symlink((tmp / "mine").c_str(), (tmp / "out/own").c_str()), 0);
    // lchown changes the owner of the link itself, where chown would follow it and change the
    // folder mine. The owner of the link is what sets this case apart from the two above.
    ASSERT_EQ(lchown((tmp / "out/own").c_str(), UnprivilegedUid(), 65534), 0);

    const std::string report = tmp / "mine/report";
    // Both statuses travel in one exit status: 1 and 1 give 1 * 10 + 1 = 11. Each run must end
    // with 1, since each has both refused and exported documents.
    const int rc = RunAsUnprivileged([&] {
        ToolRun sub = RunTool({"--subfolders", "-o", tmp / "out", tmp / "in/doc.pdf",
                               tmp / "in/own.pdf", tmp / "locked.pdf"});
        // Documents directly in the input folder are mirrored to out itself, so doc.pdf now works:
        // its file out/doc-000.ppm stands beside the link out/doc and does not go through it. Only
        // deep.pdf needs the folder out/sub.
        ToolRun mirror = RunTool({"-r", "--mirror", "-o", tmp / "out", tmp / "in"});
        return WriteFile(report, sub.err + "--\n" + mirror.err) ? sub.status * 10 + mirror.status
                                                                  : 99;
    });
    EXPECT_EQ(rc, 11);
    const std::string refused = ": its sub folder is a link owned by another user";
    // The reports of the two runs are separated by "--". Where a path is followed by more of the
    // message, the text is joined to it by operator/, as in the root test above.
    EXPECT_EQ(ReadFile(report),
              "Failed: " + tmp / "in/doc.pdf" + refused + "\nDone: " + tmp / "in/own.pdf" +
                  " -> " + tmp / "out/own/own (1 image: 1 ppm)\nFailed: " + tmp / "locked.pdf" +
                  ": cannot use its sub folder " + tmp / "out/locked/: Permission denied\n--\n" +
                  "Done: " + tmp / "in/doc.pdf" + " -> " + tmp / "out/doc (1 image: 1 ppm)\n" +
                  "Done: " + tmp / "in/own.pdf" + " -> " + tmp / "out/own (1 image: 1 ppm)\n" +
                  "Failed: " + tmp / "in/sub/deep.pdf" + refused + "\n");
    EXPECT_EQ(ListFolder(tmp / "victim"), std::vector<std::string>{});
    // The files reached through the user's own link really are in mine, next to the report that
    // the child wrote there.
    EXPECT_EQ(ListFolder(tmp / "mine"), (std::vector<std::string>{"own-000.ppm", "report"}));
}

// A tree of documents with colliding titles, a loop and a duplicate: every -j writes the same
// files and prints the same lines (a document's diagnostics just before its status line), in
// input order.
TEST(ExportToolRun, ParallelJobsWriteTheSameFilesInTheSameOrder) {
    TempDir tmp;
    for (const char* folder : {"in", "in/a", "in/b", "in/b/c"})
        ASSERT_EQ(mkdir((tmp / folder).c_str(), 0755), 0);
    int n = 0;
    // The page counts go 1, 2, 3, 1, 2, 3, 1 in the order of this list, 13 pages and so 13 images.
    // Different counts make the documents take different times, which gives parallel workers a
    // chance to finish out of order.
    for (const char* file : {"in/x.pdf", "in/a/x.pdf", "in/a/y.pdf", "in/b/x.pdf", "in/b/c/x.PDF",
                             "in/b/c/z.pdf", "in/b/c/-dash.pdf"})
        WritePdf(tmp / file, 1 + n++ % 3);
    ASSERT_TRUE(WriteFile(tmp / "in/b/bad.pdf", "%PDF-1.4 broken"));
    // Points back to the top of the tree. A recursive walk that followed it without a check would
    // find the same documents again at ever deeper paths.
    ASSERT_EQ(symlink((tmp / "in").c_str(), (tmp / "in/b/c/loop").c_str()), 0);

    std::map<std::string, std::string> first;
    std::string firstErr, firstOut;
    // The order of both loops matters: -j 1 without --mirror comes first and fills first, firstErr
    // and firstOut, which the later plain runs are compared with.
    for (const char* jobs : {"1", "2", "5"}) {
        for (bool bMirror : {false, true}) {
            SCOPED_TRACE(std::string("-j ") + jobs + (bMirror ? " --mirror" : ""));
            const std::string out = tmp / (std::string("out") + jobs + (bMirror ? "m" : ""));
            // in/a/x.pdf is named a second time after the folder that already contains it, and
            // must not be exported twice. The one broken document makes the status 1 in each
            // combination.
            std::vector<std::string> args{
                "--verbose", "-r", "--json", "-j", jobs, "-o", out, tmp / "in", tmp / "in/a/x.pdf"};
            if (bMirror)
                args.push_back("--mirror");
            ToolRun run = RunTool(args);
            EXPECT_EQ(run.status, 1) << run.err;
            // Roots differ only in the output folder's name.
            std::string err = run.err, jsonLines = run.out;
            // Each combination writes to its own folder, so the folder's path has to go before
            // texts are compared. The search ends once the path no longer occurs, because its
            // replacement does not contain it.
            for (std::string* text : {&err, &jsonLines})
                for (size_t at; (at = text->find(out)) != std::string::npos;)
                    text->replace(at, out.size(), "OUT");
            if (!bMirror && std::string(jobs) == "1") {
                first = FileTree(out);
                firstErr = err;
                firstOut = jsonLines;
                // One file for each of the 13 pages: neither the loop, the duplicate nor the
                // broken document adds one.
                EXPECT_EQ(first.size(), 13u);
                EXPECT_EQ(first.count("x (4)-000.ppm"), 1u) << "four x titles, (4) for the last";
                EXPECT_EQ(first.count("document-000.ppm"), 1u) << "-dash.pdf";
                int statusLines = 0;
                for (const std::string& line : Lines(err))
                    statusLines += line.rfind("Done: ", 0) == 0 || line.rfind("Failed: ", 0) == 0;
                // Seven exported documents and the broken one make eight status lines. Diagnostics
                // of --verbose stand between them and are not counted.
                EXPECT_EQ(statusLines, 8) << err;
                EXPECT_NE(err.find("\nPage 3:\n"), std::string::npos) << "--verbose: " << err;
            } else if (!bMirror) {
                EXPECT_EQ(FileTree(out), first);
                EXPECT_EQ(err, firstErr);
                EXPECT_EQ(jsonLines, firstOut);
            } else {
                const std::map<std::string, std::string> tree = FileTree(out);
                // The mirrored run has as many files, but the four documents titled x keep their
                // plain name, each in its own folder, and no " (2)" is needed.
                EXPECT_EQ(tree.size(), 13u);
                EXPECT_EQ(tree.count("x-000.ppm") + tree.count("a/x-000.ppm") +
                              tree.count("b/x-000.ppm") + tree.count("b/c/x-000.ppm"),
                          4u)
                    << "mirrored folders keep the titles apart";
            }
        }
    }
}

// The SHA-256 of the file at path as sha256sum prints it: an implementation not ours.
std::string Sha256Sum(const std::string& path) {
    // sha256sum prints the digest, a space and then the file's name, so the part before the first
    // space is the digest alone. If the program prints nothing, the result is empty and the
    // comparison in the test fails.
    const ChildRun sum = RunChild({"/usr/bin/sha256sum", "-b", path});
    return sum.out.substr(0, sum.out.find(' '));
}

TEST(ExportToolRun, JsonLinesParseBack) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf", 2);
    ASSERT_TRUE(WriteFile(tmp / "junk.pdf", "junk"));
    // The image is written directly into the page's content between BI and EI. It has no object of
    // its own, which is the case where the report has null for object and generation.
    PdfWriter inlineImage;
    inlineImage.AddPage("q 1 0 0 1 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x7F EI Q");
    ASSERT_TRUE(inlineImage.WriteTo(tmp / "inline.pdf"));
    // Encrypted with a password that the run below does not give, so this document fails for want
    // of one and not because it is damaged.
    PdfWriter locked;
    locked.AddImagePage({locked.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", "x")});
    locked.EncryptWithPassword("pw");
    ASSERT_TRUE(locked.WriteTo(tmp / "locked.pdf"));
    ASSERT_EQ(mkdir((tmp / "empty").c_str(), 0755), 0);
    // UTIME_OMIT leaves the access time alone. The modification time gets whole seconds and 5
    // nanoseconds, so the report has to carry all nine decimals: a value rounded to microseconds
    // would lose the 5.
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "a.pdf").c_str(),
                        std::array<timespec, 2>{{{0, UTIME_OMIT}, {1796940077, 5}}}.data(), 0),
              0);
    ToolRun run = RunTool({"--quiet", "--json", "--sha256", "-o", tmp / "out", tmp / "a.pdf",
                           tmp / "junk.pdf", tmp / "inline.pdf", tmp / "locked.pdf",
                           tmp / "missing.pdf", tmp / "empty"});
    EXPECT_EQ(run.status, 1);
    // The summary line has already been taken out of run.out, so one line for each of the six
    // inputs is left, in the order given.
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    // The expected result for each line, by position. A null code means that the document was
    // exported and that reason_code must be null too, not absent or empty.
    const struct {
        const char* status;
        const char* code; // nullptr: none
    } documents[] = {{"done", nullptr},          {"failed", "damaged"},
                     {"done", nullptr},          {"failed", "needs_password"},
                     {"failed", "cannot_open"},  {"failed", "no_pdf_files"}};
    for (size_t k = 0; k < lines.size(); ++k) {
        const nlohmann::json report = nlohmann::json::parse(lines[k]);
        EXPECT_EQ(report["status"], documents[k].status) << lines[k];
        if (documents[k].code)
            EXPECT_EQ(report["reason_code"], documents[k].code) << lines[k];
        else
            EXPECT_TRUE(report["reason_code"].is_null()) << lines[k];
        // The last input, at index 5, is the folder without documents: there was nothing to time,
        // so its elapsed is not a number. The missing file before it does have one.
        EXPECT_EQ(report["elapsed"].is_number(), k != 5) << "the empty folder never ran";
    }
    // The real time stands only in rawOut, since RunTool sets it to 0 elsewhere. The bounds are
    // wide on purpose: they catch a wrong unit or sign, not a slow machine.
    const nlohmann::json raw = nlohmann::json::parse(Lines(run.rawOut)[0]);
    EXPECT_GE(raw["elapsed"].get<double>(), 0.0);
    EXPECT_LT(raw["elapsed"].get<double>(), 600.0);
    const nlohmann::json a = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(a["input"], tmp / "a.pdf");
    EXPECT_EQ(a["root"], tmp / "out/a");
    EXPECT_EQ(a["status"], "done");
    EXPECT_TRUE(a["reason"].is_null());
    EXPECT_EQ(a["pages"], 2);
    ASSERT_EQ(a["images"].size(), 2u);
    EXPECT_EQ(a["images"][1]["page"], 2);
    EXPECT_EQ(a["images"][1]["file"], tmp / "out/a-001.ppm");
    EXPECT_EQ(a["images"][1]["written"], true);
    // The size in the report is compared with the file as it is on disk. The cast gives both sides
    // the signed type that the JSON value is compared as.
    EXPECT_EQ(a["images"][1]["bytes"],
              static_cast<int64_t>(ReadFile(tmp / "out/a-001.ppm").size()));
    EXPECT_EQ(a["size"], static_cast<int64_t>(ReadFile(tmp / "a.pdf").size()));
    EXPECT_EQ(a["mtime"], "2026-12-10T22:01:17.000000005Z");
    // PdfWriter numbers objects with generation 0. WritePdf adds a new image for each page, so the
    // two object numbers must differ.
    EXPECT_TRUE(a["images"][1]["object"].is_number() && a["images"][1]["generation"] == 0);
    EXPECT_NE(a["images"][0]["object"], a["images"][1]["object"]);
    EXPECT_EQ(a["images"][1]["sha256"], Sha256Sum(tmp / "out/a-001.ppm"));
    const nlohmann::json junk = nlohmann::json::parse(lines[1]);
    EXPECT_TRUE(junk["reason"].is_string());
    EXPECT_EQ(junk["images"].size(), 0u);
    // The file holds the four bytes of "junk": the size is reported even for an input that is no
    // PDF.
    EXPECT_EQ(junk["size"], 4);
    const nlohmann::json inlined = nlohmann::json::parse(lines[2])["images"][0];
    EXPECT_EQ(inlined["inline"], true);
    EXPECT_TRUE(inlined["object"].is_null() && inlined["generation"].is_null());
    EXPECT_EQ(inlined["sha256"], Sha256Sum(tmp / "out/inline-000.ppm"));
    const nlohmann::json missing = nlohmann::json::parse(lines[4]);
    // No file means no size and no time, and null says so where 0 could be taken for an empty
    // file.
    EXPECT_TRUE(missing["size"].is_null() && missing["mtime"].is_null());

    // The end: a summary on standard error, and a last JSON line with no document's keys.
    EXPECT_EQ(run.summary.rfind("Summary: 6 documents (2 done, 4 failed); 3 images (3 ppm); ", 0),
              0u)
        << run.summary;
    // The total is worked out from the files on disk, so it checks both the number in the text
    // summary and bytes_written in the JSON one.
    const int64_t bytes = static_cast<int64_t>(ReadFile(tmp / "out/a-000.ppm").size() +
                                               ReadFile(tmp / "out/a-001.ppm").size() +
                                               ReadFile(tmp / "out/inline-000.ppm").size());
    EXPECT_NE(run.summary.find("; " + std::to_string(bytes) + " bytes written; "),
              std::string::npos)
        << run.summary;
    // rawOut is used because run.out no longer holds this line. It must come after the lines of
    // the documents.
    EXPECT_EQ(Lines(run.rawOut).back().rfind("{\"summary\":", 0), 0u);
    const nlohmann::json summary = nlohmann::json::parse(run.summaryJson);
    // The whole object has the single key "summary", which lets a reader of the lines tell it from
    // a document's report at once.
    ASSERT_EQ(summary.size(), 1u);
    const nlohmann::json& totals = summary["summary"];
    EXPECT_FALSE(totals.contains("input") || totals.contains("status"));
    EXPECT_EQ(totals["documents"], 6);
    EXPECT_EQ(totals["done"], 2);
    EXPECT_EQ(totals["problems"], 0);
    EXPECT_EQ(totals["failed"], 4);
    EXPECT_EQ(totals["images"], 3);
    EXPECT_EQ(totals["images_by_kind"]["ppm"], 3);
    EXPECT_EQ(totals["bytes_written"], bytes);
    EXPECT_TRUE(totals["elapsed"].is_number());
    EXPECT_EQ(totals["interrupted"], false);

    // a.pdf is exported again over its own files, so the summary counts two images as written even
    // though no new name appears in the folder.
    ToolRun quiet = RunTool({"--quiet", "-o", tmp / "out", tmp / "a.pdf"});
    EXPECT_EQ(quiet.out, "") << "without --json, standard output stays empty";
    EXPECT_EQ(quiet.summary.rfind("Summary: 1 document (1 done); 2 images (2 ppm); ", 0), 0u)
        << "the summary is always on standard error: " << quiet.summary;
}

// --clean removes, beside each exported document's images, the files of its root's form that
// this run did not write; nothing else, and nothing of a document that failed.
TEST(ExportToolRun, CleanRemovesOnlyStaleImageFilesOfExportedDocuments) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf", 2);
    ASSERT_TRUE(WriteFile(tmp / "b.pdf", "%PDF-1.4 broken"));
    const std::string out = tmp / "out";
    for (const bool bClean : {false, true}) {
        SCOPED_TRACE(bClean ? "--clean" : "without --clean");
        // Each pass starts from an empty folder, since the files of the pass before would
        // otherwise change what is there to be removed.
        std::filesystem::remove_all(out);
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        // It has the name of a stale image, but it is a folder, and --clean must leave it.
        ASSERT_EQ(mkdir((out + "/a-006.ppm").c_str(), 0755), 0);
        // Three of these are stale under the root a: a-002.ppm, a-001.png and a-1000.jpg. The
        // others differ in extension, root, number of digits or case, and b-000.ppm belongs to a
        // document that fails in this run.
        for (const char* name : {"a-002.ppm", "a-001.png", "a-1000.jpg", "a-000.txt", "ab-000.ppm",
                                 "a-00.ppm", "a-x00.ppm", "b-000.ppm", "A-003.ppm"})
            ASSERT_TRUE(WriteFile(out + "/" + name, "old"));
        std::vector<std::string> args{"--quiet", "-o", out, tmp / "a.pdf", tmp / "b.pdf"};
        if (bClean)
            args.push_back("--clean");
        ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 1) << run.err;
        // The names that are present with and without --clean: the look-alikes, the folder and the
        // two images a-000.ppm and a-001.ppm that this run writes.
        std::vector<std::string> expected{"A-003.ppm", "a-00.ppm",  "a-000.ppm", "a-000.txt",
                                          "a-001.ppm", "a-006.ppm", "a-x00.ppm", "ab-000.ppm",
                                          "b-000.ppm"};
        if (!bClean)
            expected.insert(expected.end(), {"a-001.png", "a-002.ppm", "a-1000.jpg"});
        // The stale names were added at the end of the list, so it has to be sorted again to match
        // ListFolder.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListFolder(out), expected);
    }
}

// Pages 1-5 each draw a 1x1 image and then a 2x2 one; the small ones are skipped.
TEST(ExportToolRun, MinSizeAndNamePatternShapeTheFiles) {
    TempDir tmp;
    PdfWriter pdf;
    for (int page = 1; page <= 5; ++page)
        pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(1, static_cast<char>(page))),
                          pdf.AddImage(2, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(4, static_cast<char>(page)))});
    ASSERT_TRUE(pdf.WriteTo(tmp / "a.pdf"));
    // {n} counts only the images that are written: the skipped one on each page uses up no number,
    // so the five files run from 000 to 004 without gaps.
    const std::vector<std::string> files = {"a-p1-000.ppm", "a-p2-001.ppm", "a-p3-002.ppm",
                                            "a-p4-003.ppm", "a-p5-004.ppm"};
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string out = tmp / (std::string("out") + jobs);
        // The folder is made in advance so that files of an earlier run can be put into it.
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        // An earlier run's files: the pattern's are stale, today's names are not the pattern's.
        for (const char* name : {"a-p9-007.ppm", "a-000.ppm"})
            ASSERT_TRUE(WriteFile(out + "/" + name, "old"));
        ToolRun run = RunTool({"--json", "--clean", "--min-size", "2x2", "--name",
                               "{title}-p{page}-{n}", "-j", jobs, "-o", out, tmp / "a.pdf"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> expected = files;
        // a-000.ppm stays because it does not fit the pattern {title}-p{page}-{n}, while
        // a-p9-007.ppm does and is removed. Inserting at the front keeps the list sorted, as "0"
        // sorts before "p".
        expected.insert(expected.begin(), "a-000.ppm");
        EXPECT_EQ(ListFolder(out), expected);
        EXPECT_NE(run.err.find("(5 images: 5 ppm; 5 skipped as small)"), std::string::npos)
            << run.err;
        EXPECT_NE(run.summary.find("; 5 skipped as small;"), std::string::npos) << run.summary;
        EXPECT_EQ(nlohmann::json::parse(run.summaryJson)["summary"]["skipped_small"], 5);
        const nlohmann::json report = nlohmann::json::parse(Lines(run.out)[0]);
        // The report has an entry for each image drawn, ten in all, of which five were skipped.
        ASSERT_EQ(report["images"].size(), 10u);
        EXPECT_EQ(report["skipped_small"], 5);
        for (size_t k = 0; k < 10; ++k) {
            const nlohmann::json& image = report["images"][k];
            // Two images per page, the small one first. k = 5 gives page 5 / 2 + 1 = 3 and is odd,
            // so it is the larger image of page 3, with number 2 and the file a-p3-002.ppm.
            EXPECT_EQ(image["page"], k / 2 + 1);
            if (k % 2 == 0) {
                EXPECT_EQ(image["skipped"], "small");
                // The size of a skipped image is still reported, which lets a reader see why it
                // was skipped; number, file and kind are null because no file came of it.
                EXPECT_EQ(image["width"], 1);
                for (const char* key : {"number", "file", "kind"})
                    EXPECT_TRUE(image[key].is_null()) << key;
                EXPECT_FALSE(image["written"]);
                EXPECT_TRUE(image["failure"].is_null()) << "a skipped image is no failure";
            } else {
                EXPECT_TRUE(image["skipped"].is_null());
                EXPECT_EQ(image["number"], k / 2);
                EXPECT_EQ(image["file"], out + "/" + files[k / 2]);
            }
        }
    }
}

TEST(ExportToolRun, ListingWritesNoFile) {
    TempDir tmp;
    PdfWriter pdf;
    // Two kinds of output from one page: an 8 x 1 mask of one bit per pixel, which is listed as
    // pbm, and a 2 x 1 colour image of 6 bytes, which is listed as ppm.
    pdf.AddImagePage(
        {pdf.AddImage(8, 1, "/ImageMask true", "\x0F"),
         pdf.AddImage(2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8", std::string(6, 'x'))});
    ASSERT_TRUE(pdf.WriteTo(tmp / "a.pdf"));
    const std::string out = tmp / "out";
    ToolRun tsv = RunTool({"--list", "-o", out, tmp / "a.pdf"});
    EXPECT_EQ(tsv.status, 0) << tsv.err;
    const std::vector<std::string> rows = Lines(tsv.out);
    ASSERT_EQ(rows.size(), 2u) << tsv.out;
    // Columns are split by tabs and begin with page, number, file, kind, width and height. Pages
    // count from 1 and images from 0. The file is the one an export would write, although it does
    // not exist.
    EXPECT_EQ(rows[0].rfind("1\t0\t" + out + "/a-000.pbm\tpbm\t8\t1\t", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("1\t1\t" + out + "/a-001.ppm\tppm\t2\t1\t", 0), 0u) << rows[1];
    EXPECT_EQ(tsv.err, "Listed: " + tmp / "a.pdf" + " (2 images: 1 pbm, 1 ppm)\n");
    // The same command with a terminal as standard output gives a table with a header line instead
    // of the tab-separated rows.
    ToolRun table = RunTool({"--list", "-o", out, tmp / "a.pdf"}, true);
    EXPECT_EQ(table.out.rfind("page  number  file", 0), 0u) << table.out;
    ToolRun json = RunTool({"--list", "--json", "-o", out, tmp / "a.pdf"});
    // parse accepts exactly one JSON value, so anything else on standard output would make it
    // throw.
    EXPECT_EQ(nlohmann::json::parse(json.out)["images"].size(), 2u);
    // The output folder was named in three runs and has still not been created.
    EXPECT_EQ(ListFolder(tmp.path()), std::vector<std::string>{"a.pdf"});
}

// On a terminal the listing of a run is one table: one header, every value under its header
// word (numbers ending where it ends, words starting where it starts), across documents and
// for every number of workers.
TEST(ExportToolRun, ListingOnATerminalIsOneAlignedTable) {
    TempDir tmp;
    PdfWriter small;
    small.AddImagePage({small.AddImage(8, 1, "/ImageMask true", "\x0F")});
    ASSERT_TRUE(small.WriteTo(tmp / "a.pdf"));
    PdfWriter large;
    // 1200 pixels against 8, and a much longer file name: columns sized for the first document
    // alone would be too narrow for the second one.
    large.AddImagePage({large.AddImage(1200, 3, "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                       std::string(1200 * 3 * 3, 'x'))});
    ASSERT_TRUE(large.WriteTo(tmp / "a-much-longer-document-name.pdf"));
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        ToolRun run = RunTool({"--list", "-j", jobs, "-o", tmp / "out", tmp / "a.pdf",
                               tmp / "a-much-longer-document-name.pdf"},
                              true);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        // One header and one row per document. A table printed separately by each worker or
        // document would repeat the header and give four lines.
        ASSERT_EQ(lines.size(), 3u) << run.out;
        EXPECT_EQ(lines[0].rfind("page  number  file", 0), 0u) << lines[0];
        // Column spans of the header words, then of each row's first fifteen fields (the input,
        // last, may hold spaces).
        const auto spans = [](const std::string& line) {
            std::vector<std::pair<size_t, size_t>> found;
            size_t at = 0;
            // Each step skips the blanks and then takes one word. "ab  c" gives the spans (0, 2)
            // and (4, 5). It stops after fifteen words, so further words in a row do not matter.
            while (found.size() < 15 && (at = line.find_first_not_of(' ', at)) != std::string::npos) {
                // The last word may have no blank after it; find then returns npos and min takes
                // the length of the line as its end.
                const size_t end = std::min(line.find(' ', at), line.size());
                found.emplace_back(at, end);
                at = end;
            }
            return found;
        };
        const auto header = spans(lines[0]);
        ASSERT_EQ(header.size(), 15u);
        for (size_t row = 1; row < lines.size(); ++row) {
            const auto fields = spans(lines[row]);
            ASSERT_EQ(fields.size(), 15u) << lines[row];
            for (size_t i = 0; i < fields.size(); ++i) {
                // The indices of the numeric columns, page, number, width and height among them.
                // They are set to the right, so their ends must agree with the header's; the other
                // columns are set to the left and agree in their starts. A new or moved column
                // changes these indices.
                const bool bNumber = i <= 1 || i == 4 || i == 5 || i == 7 || i == 9;
                if (bNumber)
                    EXPECT_EQ(fields[i].second, header[i].second) << lines[row] << " column " << i;
                else
                    EXPECT_EQ(fields[i].first, header[i].first) << lines[row] << " column " << i;
            }
        }
    }
}

// --alpha through the whole tool, in workers too: one PNG for an image and its soft mask, the
// record and the listing naming the mask.
TEST(ExportToolRun, AlphaWritesOnePngAndNamesTheMask) {
    TempDir tmp;
    PdfWriter pdf;
    const int mask =
        pdf.AddImage(2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", std::string("\x00\xff"));
    // The image names the mask by its object number, so the mask has to be added first. The page
    // draws only the image and never the mask.
    pdf.AddImagePage({pdf.AddImage(
        2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask " + PdfWriter::Ref(mask),
        std::string(6, 'x'))});
    ASSERT_TRUE(pdf.WriteTo(tmp / "a.pdf"));
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string out = tmp / (std::string("out") + jobs);
        ToolRun run = RunTool({"--alpha", "--json", "-j", jobs, "-o", out, tmp / "a.pdf"});
        EXPECT_EQ(run.status, 0) << run.err;
        // One file for the image and its mask together; without the merging, a second file for the
        // mask would show up here.
        EXPECT_EQ(FileTree(out).size(), 1u);
        const nlohmann::json image = nlohmann::json::parse(Lines(run.out)[0])["images"][0];
        EXPECT_EQ(image["file"], out + "/a-000.png");
        EXPECT_EQ(image["alpha"], "smask");
    }
    // The listing names the kind of mask as well, between tabs, so the search finds it as a whole
    // column and not as part of a path.
    ToolRun list = RunTool({"--alpha", "--list", "-o", tmp / "out1", tmp / "a.pdf"});
    const std::string row = Lines(list.out)[0];
    EXPECT_NE(row.find("\tsmask\t"), std::string::npos) << row;
}

// File names are bytes. Through one process and through workers: a name with a line end cannot
// forge a status line, the listing escapes it and names the input in its last column, and the
// JSON report stays UTF-8 and carries the exact bytes of a name that is not.
TEST(ExportToolRun, NamesThatAreNotPlainTextStayExact) {
    TempDir tmp;
    ASSERT_EQ(mkdir((tmp / "in").c_str(), 0755), 0);
    // The first title ends in a single byte E9, which is not valid UTF-8. The second holds a line
    // end followed by text that looks like a status line. The third holds a tab, which would split
    // a listing column, and a backslash, which has to be doubled so that the escapes stay
    // unambiguous.
    const struct {
        std::string title;
        std::string shown; // in status lines and the listing
        bool bBytes;       // not UTF-8: the report carries the bytes
    } rows[] = {
        {"caf\xE9", "caf\xE9", true},
        {"nl\nDone: fake", "nl\\nDone: fake", false},
        {"t\tab\\x", "t\\tab\\\\x", false},
    };
    std::vector<std::string> inputs;
    for (const auto& row : rows) {
        inputs.push_back(tmp / ("in/" + row.title + ".pdf"));
        WritePdf(inputs.back());
    }
    for (const std::string jobs : {"1", "2"}) {
        const std::string out = tmp / ("out" + jobs);
        std::vector<std::string> args = {"--json", "-j", jobs, "-o", out};
        args.insert(args.end(), inputs.begin(), inputs.end());
        ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // The complete text of standard error is compared, so a line end that came through
        // unescaped would show as a fourth status line.
        std::string status;
        for (const auto& row : rows)
            status += "Done: " + tmp / ("in/" + row.shown + ".pdf") + " -> " + out + "/" +
                      row.shown + " (1 image: 1 ppm)\n";
        EXPECT_EQ(run.err, status) << "-j " << jobs;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 3u) << run.out;
        for (size_t k = 0; k < 3; ++k) {
            const nlohmann::json report = nlohmann::json::parse(lines[k]);
            const nlohmann::json& image = report["images"][0];
            // Built from the true title and not from the shown one: the files on disk keep their
            // exact bytes, and escaping is only a matter of display.
            const std::string file = out + "/" + rows[k].title + "-000.ppm";
            // The extra _bytes keys appear only where the plain text cannot hold the name exactly.
            // They are Base64, so they are decoded before they are compared.
            EXPECT_EQ(report.contains("input_bytes"), rows[k].bBytes) << lines[k];
            EXPECT_EQ(image.contains("file_bytes"), rows[k].bBytes) << lines[k];
            if (rows[k].bBytes) {
                EXPECT_EQ(DecodeBase64(report["input_bytes"]), inputs[k]) << "-j " << jobs;
                EXPECT_EQ(DecodeBase64(report["root_bytes"]), out + "/" + rows[k].title);
                EXPECT_EQ(DecodeBase64(image["file_bytes"]), file) << "-j " << jobs;
            } else {
                EXPECT_EQ(report["input"], inputs[k]);
                EXPECT_EQ(image["file"], file);
            }
            EXPECT_EQ(ReadFile(file), "P6\n1 1\n255\n\x01\x01\x01") << "the file named exists";
        }

        // Replaces --json at index 0, so the same inputs, jobs and output folder are now listed
        // instead.
        args[0] = "--list";
        ToolRun list = RunTool(args);
        EXPECT_EQ(list.status, 0) << list.err;
        const std::vector<std::string> listed = Lines(list.out);
        ASSERT_EQ(listed.size(), 3u) << list.out;
        for (size_t k = 0; k < 3; ++k) {
            // 20 tabs separate 21 columns. A tab from the third title that was not escaped would
            // raise the count.
            EXPECT_EQ(std::count(listed[k].begin(), listed[k].end(), '\t'), 20) << listed[k];
            EXPECT_EQ(listed[k].substr(0, listed[k].find("\tppm\t")),
                      "1\t0\t" + out + "/" + rows[k].shown + "-000.ppm");
            // The input is the last column, so what follows the last tab is the whole of it,
            // blanks included.
            EXPECT_EQ(listed[k].substr(listed[k].rfind('\t') + 1),
                      tmp / ("in/" + rows[k].shown + ".pdf"));
        }
    }
}

// --png and --unique through the whole tool, in workers too: one PNG per image object, every
// draw in the report with the file it maps to, the same for one job and two.
TEST(ExportToolRun, PngAndUniqueImagesReachFilesReportAndStatusLine) {
    TempDir tmp;
    PdfWriter pdf;
    const int logo = pdf.AddImage(8, 1, "/ImageMask true", "\x0F");
    const int photo =
        pdf.AddImage(2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8", std::string(6, 'x'));
    const std::string resources = "<< /XObject << /Im0 " + PdfWriter::Ref(logo) + " /Im1 " +
                                  PdfWriter::Ref(photo) + " >> >>";
    // Pages 1 and 3 draw only the logo, and page 2 draws the logo and the photo. That is four
    // draws of two image objects, so two of the draws are repeats.
    for (int page = 0; page < 3; ++page)
        pdf.AddPage(page == 1 ? "/Im0 Do /Im1 Do" : "/Im0 Do", resources);
    ASSERT_TRUE(pdf.WriteTo(tmp / "a.pdf"));
    ASSERT_TRUE(pdf.WriteTo(tmp / "b.pdf"));
    std::string first;
    std::map<std::string, std::string> firstFiles;
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string out = tmp / (std::string("out") + jobs);
        ToolRun run = RunTool({"--png", "--unique", "--json", "-j", jobs, "-o", out, tmp / "a.pdf",
                               tmp / "b.pdf"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Lines(run.err)[0], "Done: " + tmp / "a.pdf" + " -> " + out +
                                         "/a (2 images: 2 png; 2 repeated draws)");
        const std::map<std::string, std::string> files = FileTree(out);
        // Two files from each of the two documents. Both documents have the same content, so this
        // also shows that --unique works within a document and not across the batch.
        ASSERT_EQ(files.size(), 4u);
        // The PNG files are read back whole, chunks and CRCs included, since a right name and a
        // right count say nothing about the content.
        for (const auto& [name, bytes] : files) {
            const PngReadBack png = ReadPngWhole(bytes);
            EXPECT_TRUE(png.bRead) << name << ": " << png.problem;
        }
        // The run with one job comes first and sets the files that the run with two jobs has to
        // match byte for byte.
        if (firstFiles.empty())
            firstFiles = files;
        else
            EXPECT_TRUE(files == firstFiles) << "the same bytes for -j 2 as for -j 1";
        const nlohmann::json report = nlohmann::json::parse(Lines(run.out)[0]);
        EXPECT_EQ(report["images_written"]["png"], 2);
        // The draws in page order. A repeated draw carries the number of the image's first draw:
        // the logo on page 3 has number 0 again and so names a-000.png, while written is false for
        // it.
        const struct {
            int page;
            int number;
            bool bRepeat;
        } draws[] = {{1, 0, false}, {2, 0, true}, {2, 1, false}, {3, 0, true}};
        ASSERT_EQ(report["images"].size(), std::size(draws));
        for (size_t i = 0; i < std::size(draws); ++i) {
            const nlohmann::json& image = report["images"][i];
            EXPECT_EQ(image["page"], draws[i].page);
            EXPECT_EQ(image["file"], out + "/a-00" + std::to_string(draws[i].number) + ".png");
            EXPECT_EQ(image["kind"], "png");
            EXPECT_EQ(image["repeat"], draws[i].bRepeat);
            EXPECT_EQ(image["written"], !draws[i].bRepeat);
        }
        // The output folders out1 and out2 differ, so their paths are replaced before the two
        // reports are compared as text.
        std::string text = run.out;
        for (size_t at; (at = text.find(out)) != std::string::npos;)
            text.replace(at, out.size(), "OUT");
        if (first.empty())
            first = text;
        else
            EXPECT_EQ(text, first) << "workers carry the repeats back";
    }
}

// --native through the whole tool, in workers too: the kinds written reach the files, the status
// line, the report's records and counts, the summary and --list.
TEST(ExportToolRun, NativeKindsReachFilesReportListAndStatusLine) {
    TempDir tmp;
    PdfWriter pdf;
    // 4 x 2 pixels of 3 bytes each, 24 bytes, used for both JPX images and for the plain one.
    const std::string rgb = PseudoRandomBytes(4 * 2 * 3, 5);
    // A fax page of 16 x 2 pixels, half black (tag 3 is COMPRESSION_CCITTFAX4).
    const std::string fax = FaxStrip(std::string("\xFF\x00\x0F\xF0", 4), 16, 2, 4);
    ASSERT_FALSE(fax.empty());
    pdf.AddImagePage(
        {pdf.AddImage(4, 2, "/ColorSpace /DeviceRGB /Filter /JPXDecode",
                      EncodeJpx(4, 2, 3, rgb, false)),
         pdf.AddImage(4, 2, "/ColorSpace /DeviceRGB /Filter /JPXDecode",
                      EncodeJpx(4, 2, 3, rgb, false, true)),
         pdf.AddImage(16, 2,
                      "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                      "/DecodeParms << /K -1 /Columns 16 >>",
                      fax),
         pdf.AddImage(4, 2, "/ColorSpace /DeviceRGB /BitsPerComponent 8", rgb)});
    ASSERT_TRUE(pdf.WriteTo(tmp / "a.pdf"));
    ASSERT_TRUE(pdf.WriteTo(tmp / "b.pdf"));
    // The extensions in drawing order, so kinds[i] belongs to the image with number i.
    const char* kinds[] = {"jp2", "j2k", "tif", "ppm"};
    // --quiet: the engine reports its first try of a bare code stream as a JP2 file.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string out = tmp / (std::string("out") + jobs);
        ToolRun run =
            RunTool({"--native", "--json", "--quiet", "-j", jobs, "-o", out, tmp / "a.pdf",
                     tmp / "b.pdf"});
        EXPECT_EQ(run.status, 0) << run.err;
        // The counts are in a fixed order of kinds, not in drawing order: ppm is drawn last and
        // still named first.
        EXPECT_EQ(Lines(run.err)[0], "Done: " + tmp / "a.pdf" + " -> " + out +
                                         "/a (4 images: 1 ppm, 1 jp2, 1 j2k, 1 tif)");
        const std::map<std::string, std::string> files = FileTree(out);
        EXPECT_EQ(files.size(), 8u);
        // "II*" is how a little-endian TIFF file begins. at() throws if the file is not there, so
        // a wrong name is not mistaken for wrong content.
        EXPECT_EQ(files.at("a-002.tif").rfind("II*", 0), 0u);
        const nlohmann::json report = nlohmann::json::parse(Lines(run.out)[0]);
        ASSERT_EQ(report["images"].size(), 4u);
        for (size_t i = 0; i < std::size(kinds); ++i) {
            EXPECT_EQ(report["images"][i]["kind"], kinds[i]);
            EXPECT_EQ(report["images"][i]["file"],
                      out + "/a-00" + std::to_string(i) + "." + kinds[i]);
            EXPECT_EQ(report["images_written"][kinds[i]], 1);
        }
        const nlohmann::json summary = nlohmann::json::parse(run.summaryJson)["summary"];
        // The summary adds up both documents: 2 x 4 images, and so two of each kind.
        EXPECT_EQ(summary["images"], 8);
        EXPECT_EQ(summary["images_by_kind"]["tif"], 2);
        EXPECT_EQ(summary["images_by_kind"]["jp2"], 2);
    }
    ToolRun list =
        RunTool({"--native", "--list", "--quiet", "-o", tmp / "listed", tmp / "a.pdf"});
    const std::vector<std::string> rows = Lines(list.out);
    ASSERT_EQ(rows.size(), 4u) << list.out;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        // The folder listed is only named and not filled. The kind must appear both as the
        // extension of the file and as the column after it.
        const std::string file = tmp / "listed/a-00" + std::to_string(i) + "." + kinds[i];
        EXPECT_NE(rows[i].find(file + "\t" + kinds[i] + "\t"), std::string::npos) << rows[i];
    }
    EXPECT_EQ(list.err, "Listed: " + tmp / "a.pdf" + " (4 images: 1 ppm, 1 jp2, 1 j2k, 1 tif)\n");
}

TEST(ExportToolRun, PagesAreSelectedAndNumberedFromZero) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf", 5);
    // Of five pages, "4-" selects 4 and 5, and 2 is added. The files follow the order of the
    // pages, not of the option, and are numbered without gaps: page 2 is 000, page 4 is 001 and
    // page 5 is 002.
    ToolRun run = RunTool({"--pages", "4-,2", "-o", tmp / "out", tmp / "a.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ListFolder(tmp / "out"),
              (std::vector<std::string>{"a-000.ppm", "a-001.ppm", "a-002.ppm"}));
    // Page n's image holds the grey value n.
    EXPECT_EQ(ReadFile(tmp / "out/a-000.ppm"), "P6\n1 1\n255\n\x02\x02\x02");
    EXPECT_EQ(ReadFile(tmp / "out/a-002.ppm"), "P6\n1 1\n255\n\x05\x05\x05");
    // Page 2 exists, but 9 by itself lies wholly outside the document, and that fails the document
    // instead of exporting page 2 alone. The message names the part that is wrong as a range, 9-9.
    ToolRun outside = RunTool({"--json", "--pages", "2,9", "-o", tmp / "out2", tmp / "a.pdf"});
    EXPECT_EQ(outside.status, 1);
    EXPECT_EQ(outside.err, "Failed: " + tmp / "a.pdf" +
                               ": pages 9-9 are not in the document (it has 5 pages)\n");
    EXPECT_NE(outside.out.find("\"reason_code\":\"bad_page_range\""), std::string::npos)
        << outside.out;
    // Here the range begins inside the document, so it is shortened to pages 4 and 5 instead of
    // being refused.
    ToolRun clamped = RunTool({"--pages", "4-9", "-o", tmp / "out3", tmp / "a.pdf"});
    EXPECT_EQ(clamped.status, 0) << clamped.err;
    EXPECT_EQ(ListFolder(tmp / "out3"), (std::vector<std::string>{"a-000.ppm", "a-001.ppm"}))
        << "a range past the last page ends there";
}

TEST(ExportToolRun, TimeLimitFailsEachDocumentAndTheBatchGoesOn) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf", 3);
    WritePdf(tmp / "b.pdf", 3);
    // A limit already past when the export starts: the stop does not depend on timing.
    ToolRun run =
        RunTool({"--timeout", "0.000000001", "-o", tmp / "out", tmp / "a.pdf", tmp / "b.pdf"});
    EXPECT_EQ(run.status, 1);
    // Each document gets a limit of its own and its own line. A limit on the whole batch would not
    // have to name b.pdf.
    EXPECT_EQ(run.err, "Failed: " + tmp / "a.pdf" + ": time limit reached\nFailed: " +
                           tmp / "b.pdf" + ": time limit reached\n");
    EXPECT_TRUE(ListFolder(tmp / "out").empty());
}

TEST(ExportToolRun, PasswordOpensEncryptedDocumentsAndIsNeverPrinted) {
    TempDir tmp;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(8, 1, "/ImageMask true", "\x0F")});
    pdf.EncryptWithPassword("s3cret-word");
    ASSERT_TRUE(pdf.WriteTo(tmp / "locked.pdf"));
    // Only the first line counts as the password, and the carriage return before its line end must
    // go too, or the document would not open.
    ASSERT_TRUE(WriteFile(tmp / "pw", "s3cret-word\r\nsecond line"));
    ASSERT_TRUE(WriteFile(tmp / "wrong", "guess\n"));
    // No password and a wrong password give different reasons. The last row leaves errStart empty,
    // which find matches in any text: there the status, the missing password and the exported file
    // are what is checked.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string errStart;
    } rows[] = {
        {{}, 1, "Failed: " + tmp / "locked.pdf" + ": needs a password\n"},
        {{"--password-file", tmp / "wrong"},
         1,
         "Failed: " + tmp / "locked.pdf" + ": the password given does not open it\n"},
        {{"--password", "s3cret-word"}, 0, "Done: "},
        {{"--password-file", tmp / "pw", "--json", "--verbose"}, 0, ""},
    };
    int k = 0;
    for (const auto& row : rows) {
        std::vector<std::string> args = row.args;
        // Each row gets an output folder of its own, so a file left by one row cannot make a later
        // one pass.
        const std::string out = tmp / ("out" + std::to_string(k++));
        for (const std::string& a : {std::string("-o"), out, tmp / "locked.pdf"})
            args.push_back(a);
        ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_NE(run.err.find(row.errStart), std::string::npos) << run.err;
        // Searched in both streams, and also for the row with --json and --verbose, where the most
        // text is printed. A part of the password is enough to fail.
        EXPECT_EQ((run.out + run.err).find("s3cret"), std::string::npos);
        if (row.status == 0) {
            // The mask of 8 pixels fits in one byte, which arrives unchanged as 0F behind the PBM
            // header. A wrong key would give other bytes.
            EXPECT_EQ(ReadFile(out + "/locked-000.pbm"), "P4\n8 1\n\x0F");
        }
    }
}

TEST(ExportToolRun, FilesFromListsWithLineOrNulEnds) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf");
    WritePdf(tmp / "b\nc.pdf");
    // The empty line between the two names must be skipped rather than taken for an input, and the
    // repeated name is exported once.
    ASSERT_TRUE(WriteFile(tmp / "list", tmp / "a.pdf" + "\n\n" + tmp / "a.pdf" + "\n"));
    // The NUL is added as a string of length 1, because a NUL inside a literal would end the text
    // there. The last name has no NUL after it and must still be read. With line ends as
    // separators, the first name would fall apart into two.
    ASSERT_TRUE(WriteFile(tmp / "list0", tmp / "b\nc.pdf" + std::string(1, '\0') + tmp / "a.pdf"));
    ToolRun lines = RunTool({"--files-from", tmp / "list", "-o", tmp / "o1"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(ListFolder(tmp / "o1"), std::vector<std::string>{"a-000.ppm"});
    ToolRun nul = RunTool({"-0", "--files-from", tmp / "list0", "-o", tmp / "o2"});
    EXPECT_EQ(nul.status, 0) << nul.err;
    EXPECT_EQ(ListFolder(tmp / "o2"), (std::vector<std::string>{"a-000.ppm", "b\nc-000.ppm"}));
}

TEST(ExportToolRun, EngineThatCannotStartExitsWithThree) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf");
    // The tool only borrows the engine, so it has to live until RunTool returns.
    CEngineStandIn engine;
    engine.nextFailure = 5; // seen by the forked worker's first export
    ToolRun run = RunTool({"-j", "1", "-o", tmp / "out", tmp / "a.pdf"}, false, &engine);
    // The line reads like that of any failed document, but the status is 3 and not 1, so a caller
    // can tell an engine that does not start from a bad input.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "Failed: " + tmp / "a.pdf" + ": the PDF engine could not be started\n");
}

TEST(ExportToolRun, ProgressLineIsWipedBeforeEveryOtherLine) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf", 2);
    ASSERT_TRUE(WriteFile(tmp / "junk.pdf", "junk"));
    // Standard error is no terminal here, so there must be no progress line, and therefore no
    // carriage return.
    ToolRun plain = RunTool({"-o", tmp.path(), tmp / "a.pdf"});
    EXPECT_EQ(plain.err.find('\r'), std::string::npos);
    // One job keeps the two documents one after the other, and the second one fails, so the status
    // lines and the engine's own messages both meet a progress line.
    ToolRun tty = RunTool({"-j", "1", "-o", tmp.path(), tmp / "a.pdf", tmp / "junk.pdf"}, true);
    // "\r\033[K" returns to the start of the line and erases it to its end. The counter in
    // brackets is the document's place in the batch, and the page count follows the name.
    EXPECT_NE(tty.err.find("\r\033[K[1/2] " + tmp / "a.pdf" + ": page 2/2"), std::string::npos)
        << tty.err;
    EXPECT_NE(tty.err.find("\r\033[KDone: " + tmp / "a.pdf"), std::string::npos) << tty.err;
    // A progress line is only ever followed by a wipe: never by a line end or other text.
    const std::regex progress(R"(\[\d+/\d+\] [^\r\n]*: page \d+/\d+)");
    // Goes through the progress lines one by one. The text matched for a name cannot run over a
    // carriage return or a line end, so each match stays within one progress line.
    for (auto it = std::sregex_iterator(tty.err.begin(), tty.err.end(), progress);
         it != std::sregex_iterator(); ++it) {
        // The four characters after a match must be the wipe: the carriage return, the escape
        // character, "[" and "K". A progress line at the very end of the output fails too, since
        // nothing follows it there.
        const size_t end = static_cast<size_t>(it->position() + it->length());
        EXPECT_EQ(tty.err.compare(end, 4, "\r\033[K"), 0) << it->str();
    }
    EXPECT_NE(tty.err.find("Error"), std::string::npos) << "the engine's lines are relayed";
}

TEST(ExportToolRun, RootFormExportsOneDocumentInThisProcess) {
    TempDir tmp;
    WritePdf(tmp / "a.pdf", 2);
    // --root gives the start of the file names itself, so the title a appears in none of them.
    // Page 2 is the only page selected, and its image is number 000.
    ToolRun run = RunTool({"--pages", "2", "--json", "--root", tmp / "r", tmp / "a.pdf"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Done: " + tmp / "a.pdf" + " -> " + tmp / "r" + " (1 image: 1 ppm)\n");
    // Only one document can be given in this form, so the output is one JSON value that can be
    // parsed as a whole.
    EXPECT_EQ(nlohmann::json::parse(run.out)["root"], tmp / "r");
    // The grey value 2 proves that the image is the one of page 2, although its number is the
    // first.
    EXPECT_EQ(ReadFile(tmp / "r-000.ppm"), "P6\n1 1\n255\n\x02\x02\x02");
}

} // namespace
