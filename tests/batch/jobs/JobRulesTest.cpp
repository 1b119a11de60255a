/*
 * Runs GoogleTest checks on the naming and folder rules for jobs: the target folder and root, the
 * title taken from a path, path normalising and the state of an output folder. Text-only rules are
 * driven by tables, where each row carries its input, the expected result and a label that is
 * shown on failure. The rules that touch the disk run in a temporary folder made for the test, and
 * permission cases go through RunAsUnprivileged. The state that matters between calls is the set
 * of taken roots: PrepareJob reads it and adds to it, so two documents must be prepared with the
 * same set to be kept apart.
 */
#include "JobRules.h"

#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// One call of MakeJobTarget and its result. The expected folder ends in a separator, and the
// expected root is that folder plus the name.
struct TargetCase {
    const char* reason;
    const char* folder;
    const char* title;
    bool bSubFolder;
    // Full roots such as "/out/report", not bare names or folders; an entry blocks a target only
    // if it equals the whole root.
    std::set<CString> taken;
    const char* expectedFolder;
    const char* expectedRoot;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TargetCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.reason;
}

class MakeJobTargetTable : public ::testing::TestWithParam<TargetCase> {};

// Folder and root are checked separately because a suffix can change both: with a sub folder,
// "/out/report/report" being taken moves the folder to "/out/report (2)/" as well as the root.
TEST_P(MakeJobTargetTable, BuildsFolderAndRoot) {
    const TargetCase& c = GetParam();
    JobTarget t = MakeJobTarget(c.folder, c.title, c.bSubFolder, c.taken);
    EXPECT_EQ(t.strFolder, c.expectedFolder) << c.reason;
    EXPECT_EQ(t.strRoot, c.expectedRoot) << c.reason;
}

// The suffix counts up from 2 and stops at the first free number, so a gap is filled: with
// "report" and "report (3)" taken, the result is "report (2)". Titles that are empty, "." or ".."
// get no sub folder even when one is asked for, as the folder would be the output folder itself or
// its parent.
INSTANTIATE_TEST_SUITE_P(
    Rows, MakeJobTargetTable,
    ::testing::Values(
        TargetCase{"separator added", "/out", "report", false, {}, "/out/", "/out/report"},
        TargetCase{"separator kept", "/out/", "report", false, {}, "/out/", "/out/report"},
        TargetCase{"sub folder", "/out", "report", true, {}, "/out/report/", "/out/report/report"},
        TargetCase{"sub folder, separator kept",
                   "/out/",
                   "report",
                   true,
                   {},
                   "/out/report/",
                   "/out/report/report"},
        TargetCase{"empty title gives the folder", "/out", "", false, {}, "/out/", "/out/"},
        TargetCase{"empty title: output folder is its own sub folder",
                   "/out",
                   "",
                   true,
                   {},
                   "/out/",
                   "/out/"},
        TargetCase{"other roots do not matter",
                   "/out",
                   "report",
                   false,
                   {"/out/other"},
                   "/out/",
                   "/out/report"},
        TargetCase{"roots compare with letter case",
                   "/out",
                   "report",
                   false,
                   {"/out/Report"},
                   "/out/",
                   "/out/report"},
        TargetCase{"taken root gets (2)",
                   "/out",
                   "report",
                   false,
                   {"/out/report"},
                   "/out/",
                   "/out/report (2)"},
        TargetCase{"(2) taken too gets (3)",
                   "/out",
                   "report",
                   false,
                   {"/out/report", "/out/report (2)"},
                   "/out/",
                   "/out/report (3)"},
        TargetCase{"first free suffix wins",
                   "/out",
                   "report",
                   false,
                   {"/out/report", "/out/report (3)"},
                   "/out/",
                   "/out/report (2)"},
        TargetCase{"suffix in the sub folder too",
                   "/out",
                   "report",
                   true,
                   {"/out/report/report"},
                   "/out/report (2)/",
                   "/out/report (2)/report (2)"},
        TargetCase{"two empty titles", "/out", "", false, {"/out/"}, "/out/", "/out/ (2)"},
        TargetCase{"title \"..\" makes no sub folder in the parent",
                   "/out",
                   "..",
                   true,
                   {},
                   "/out/",
                   "/out/.."},
        TargetCase{"title \".\" makes no sub folder", "/out", ".", true, {}, "/out/", "/out/."}));

// Titles around the name limit: a root name is at most 210 bytes (so that NAME-NNN.ext and
// the hidden name used while replacing it fit in 255), cut at a character boundary, with the
// " (2)" suffix inside the limit too.
TEST(MakeJobTarget, LongTitlesAreCutAtACharacterAndKeptApart) {
    // Characters of two and three bytes make the byte limit fall inside a character, at one or two
    // bytes past its start.
    const std::string e = "\xC3\xA9";        // two bytes
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    const auto a = [](size_t n) { return std::string(n, 'a'); };
    // The suffix " (2)" takes 4 bytes, so a cut name keeps 206 bytes before it: 206 + 4 = 210. In
    // the last row the title has 205 + 3 = 208 bytes and fits alone, but with the suffix it would
    // have 212. Keeping 206 would split the three-byte character, so it goes entirely and the name
    // ends up at 205 + 4 = 209 bytes. The bytes FF, FE and FD are not UTF-8 continuation bytes,
    // which is why that row may be cut between them at exactly 210.
    const struct {
        const char* reason;
        std::string title;
        std::set<CString> taken; // names below /out
        std::string name;        // the root's name expected
    } rows[] = {
        {"209 bytes: as it is", a(209), {}, a(209)},
        {"210 bytes: as it is", a(210), {}, a(210)},
        {"211 bytes: cut", a(211), {}, a(210)},
        {"233 bytes: cut", a(233), {}, a(210)},
        {"247 bytes: cut", a(247), {}, a(210)},
        {"256 bytes: cut", a(256), {}, a(210)},
        {"two-byte character across the limit dropped", a(209) + e, {}, a(209)},
        {"two-byte character ending at the limit kept", a(208) + e + "z", {}, a(208) + e},
        {"three-byte character across the limit dropped", a(208) + euro, {}, a(208)},
        {"invalid bytes cut between any two", a(208) + "\xFF\xFE\xFD", {}, a(208) + "\xFF\xFE"},
        {"many multi-byte characters", [&] {
             // 120 characters of two bytes are 240 bytes, over the limit.
             std::string t;
             for (int k = 0; k < 120; ++k)
                 t += e;
             return t;
         }(), {}, [&] {
             // 105 characters of two bytes are exactly 210 bytes, so the cut falls on a boundary
             // and no further byte is lost.
             std::string t;
             for (int k = 0; k < 105; ++k)
                 t += e;
             return t;
         }()},
        {"a long title sharing the cut start of an earlier one gets (2) within the limit",
         a(210) + "second", {CString(("/out/" + a(210)).c_str())}, a(206) + " (2)"},
        {"and (3) after that", a(300), {CString(("/out/" + a(210)).c_str()),
                                         CString(("/out/" + a(206) + " (2)").c_str())},
         a(206) + " (3)"},
        {"a short title's (2) is not cut", "report", {"/out/report"}, "report (2)"},
        {"(2) cuts a title that fits alone, at a character", a(205) + euro, {CString(("/out/" + a(205) + euro).c_str())},
         a(205) + " (2)"},
    };
    // Each row runs twice, without and with a sub folder, since the limit applies to the folder's
    // name as much as to the root's.
    for (const auto& row : rows) {
        const JobTarget flat = MakeJobTarget("/out", row.title.c_str(), false, row.taken);
        EXPECT_EQ(flat.strRoot.str(), "/out/" + row.name) << row.reason;
        EXPECT_LE(row.name.size(), 210u) << row.reason;
        // The sub folder is named as the root is.
        std::set<CString> takenBelow;
        for (const CString& taken : row.taken) {
            // Drops the five characters of "/out/" to leave the bare name.
            const std::string name = taken.str().substr(5);
            // With a sub folder the root is "/out/NAME/NAME", so the taken entries must be
            // rewritten in that form. The flat ones would match nothing and no suffix would be
            // given.
            takenBelow.insert(CString(("/out/" + name + "/" + name).c_str()));
        }
        const JobTarget sub = MakeJobTarget("/out", row.title.c_str(), true, takenBelow);
        EXPECT_EQ(sub.strRoot.str(), "/out/" + row.name + "/" + row.name) << row.reason;
    }
    // FitRoot counts bytes after the last separator only. The folder part may be of any length, as
    // the 300-byte folder name below shows, and is returned as it came.
    EXPECT_EQ(FitRoot("/x/" + a(300)), "/x/" + a(210));
    EXPECT_EQ(FitRoot(a(211)), a(210)) << "a root without a folder";
    EXPECT_EQ(FitRoot("/x" + a(300) + "/r"), "/x" + a(300) + "/r") << "only the name is cut";
}

// A file name and whether it counts as a PDF by its ending alone.
struct ExtensionCase {
    const char* name;
    bool bPdf;
};

// The quotes keep the row with the empty name visible in the output.
void PrintTo(const ExtensionCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class PdfExtensionTable : public ::testing::TestWithParam<ExtensionCase> {};

// The ending must be the last four characters, dot included: "apdf" and "a.pdf.bak" fail, while
// ".pdf" with nothing before it passes.
TEST_P(PdfExtensionTable, MatchesAnyLetterCase) {
    EXPECT_EQ(HasPdfExtension(GetParam().name), GetParam().bPdf) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PdfExtensionTable,
    ::testing::Values(ExtensionCase{"a.pdf", true}, ExtensionCase{"a.PDF", true},
                      ExtensionCase{"a.pDf", true}, ExtensionCase{".pdf", true},
                      ExtensionCase{"a.pdfx", false}, ExtensionCase{"a.pdf.bak", false},
                      ExtensionCase{"apdf", false}, ExtensionCase{"a.pd", false},
                      ExtensionCase{"", false}));

TEST(DocumentTitle, NeverEmptyHiddenOrReadAsAnOption) {
    // A title that is empty or starts with a dash, space or dot is replaced whole by "document",
    // not trimmed: " a" does not become "a". Only the first character matters, so "a -b" stays.
    // The extension is looked for in the file name alone, otherwise "/in.d/report" would be cut at
    // the folder's dot.
    const struct {
        const char* path;
        const char* title;
        const char* reason;
    } rows[] = {
        {"/in/report.pdf", "report", "the file title"},
        {"/in/report", "report", "no extension: the file name"},
        {"/in.d/report", "report", "last dot in a folder name: the file name"},
        {"/in/-rf.pdf", "document", "a dash, in the title and the name"},
        {"/in/ a.pdf", "document", "a leading space"},
        {"/in/.hidden.pdf", "document", "a leading dot"},
        {"/in/.pdf", "document", "nothing before the extension"},
        {"/in/a -b.pdf", "a -b", "a dash inside is harmless"},
        {"/in/", "document", "no file name at all"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DocumentTitle(row.path), row.title) << row.reason;
}

TEST(PrepareJob, UnusableTitleBecomesDocumentWithTheCollisionRule) {
    TempDir tmp;
    std::set<CString> taken;
    CString first, second;
    // "-x" and the empty title both turn into "document" before the taken roots are looked at. The
    // first call records its root, so the second one finds it taken and moves on to "document
    // (2)".
    ASSERT_EQ(PrepareJob(tmp.path().c_str(), "/a/-x.pdf", true, taken, first),
              JobPreparation::Ready);
    ASSERT_EQ(PrepareJob(tmp.path().c_str(), "/a/.pdf", true, taken, second),
              JobPreparation::Ready);
    EXPECT_EQ(first, (tmp / "document/document").c_str());
    EXPECT_EQ(second, (tmp / "document (2)/document (2)").c_str());
}

TEST(PrepareJob, SameTitlesGetDistinctRootsAndSubFolders) {
    TempDir tmp;
    std::set<CString> taken;
    CString first, second;
    ASSERT_EQ(PrepareJob(tmp.path().c_str(), "/a/report.pdf", true, taken, first),
              JobPreparation::Ready);
    ASSERT_EQ(PrepareJob(tmp.path().c_str(), "/b/report.pdf", true, taken, second),
              JobPreparation::Ready);
    EXPECT_EQ(first, (tmp / "report/report").c_str());
    EXPECT_EQ(second, (tmp / "report (2)/report (2)").c_str());
    // PrepareJob has made the sub folders on disk itself; nothing else in this test creates them.
    EXPECT_EQ(ListFolder(tmp.path()), (std::vector<std::string>{"report", "report (2)"}));
    // Each successful call adds its root to the set, which the next call depends on.
    EXPECT_EQ(taken.size(), 2u);
}

TEST(PrepareJob, ExistingSubFolderIsUsedAndAFileInItsPlaceDropsTheDocument) {
    TempDir tmp;
    // The folder exists beforehand but its root is not in the taken set. Collisions are judged by
    // the set, not by the disk, so the job goes into "a" and not "a (2)".
    ASSERT_EQ(mkdir((tmp / "a").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(tmp / "b", "not a folder"));
    std::set<CString> taken;
    CString root;
    EXPECT_EQ(PrepareJob(tmp.path().c_str(), "/in/a.pdf", true, taken, root),
              JobPreparation::Ready);
    EXPECT_EQ(root, (tmp / "a/a").c_str());
    // "b/" names no folder here, and no folder can be made in the file's place.
    EXPECT_EQ(PrepareJob(tmp.path().c_str(), "/in/b.pdf", true, taken, root),
              JobPreparation::SubFolderFailed);
    // The failed attempt must leave the user's file in place with its content.
    EXPECT_EQ(ReadFile(tmp / "b"), "not a folder");
}

TEST(PrepareJob, SubFolderThatCannotBeCreatedDropsTheDocument) {
    TempDir tmp;
    const std::string out = tmp / "locked";
    // Mode 0555 allows listing and entering but no new entries, so making the sub folder fails.
    ASSERT_EQ(mkdir(out.c_str(), 0555), 0);
    // Root ignores permission bits, so the calls must run without its rights or the folder would
    // be created after all. The outcome comes back as a number: 0 for success, otherwise the check
    // that failed.
    int status = RunAsUnprivileged([&] {
        std::set<CString> taken;
        CString root = "unchanged";
        if (PrepareJob(out.c_str(), "/in/a.pdf", true, taken, root) !=
            JobPreparation::SubFolderFailed)
            return 1;
        // A dropped document must not reserve its root or overwrite the caller's value; a reserved
        // root would push a later document of the same title to "(2)" for nothing.
        if (!taken.empty() || root != "unchanged")
            return 2;
        // Without sub folders nothing is created, so the document stays.
        if (PrepareJob(out.c_str(), "/in/a.pdf", false, taken, root) != JobPreparation::Ready)
            return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ListFolder(out).empty());
}

// A path and its normal form, with "/home/me/work" standing as the current folder in the test
// below.
struct NormalizeCase {
    const char* reason;
    const char* path;
    const char* expected;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) {
    *os << c.reason;
}

class NormalizePathTable : public ::testing::TestWithParam<NormalizeCase> {};

// The current folder is passed in as an argument, so the expected results do not depend on where
// the test is started.
TEST_P(NormalizePathTable, AbsoluteWithoutDotParts) {
    EXPECT_EQ(NormalizePath(GetParam().path, "/home/me/work"), GetParam().expected)
        << GetParam().reason;
}

// Parts are handled as whole names: ".." takes away the part before it, so "../a.pdf" becomes
// "/home/me/a.pdf", while "..a" and "..." are ordinary names. At the root there is nothing left to
// remove and ".." has no effect. A trailing separator is dropped except for "/" itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, NormalizePathTable,
    ::testing::Values(
        NormalizeCase{"absolute stays", "/d/Report.pdf", "/d/Report.pdf"},
        NormalizeCase{"letter case kept", "/D/report.PDF", "/D/report.PDF"},
        NormalizeCase{"relative joins the current folder", "a.pdf", "/home/me/work/a.pdf"},
        NormalizeCase{"dot parts go", "/d/./a.pdf", "/d/a.pdf"},
        NormalizeCase{"dot-dot removes the part before", "/d/x/../a.pdf", "/d/a.pdf"},
        NormalizeCase{"relative dot-dot", "../a.pdf", "/home/me/a.pdf"},
        NormalizeCase{"dot-dot of the root is the root", "/../../a.pdf", "/a.pdf"},
        NormalizeCase{"repeated and trailing separators", "//d///a//", "/d/a"},
        NormalizeCase{"the root", "/", "/"},
        NormalizeCase{"names that only start with dots", "/d/..a/.b/...", "/d/..a/.b/..."},
        NormalizeCase{"empty is the current folder", "", "/home/me/work"}));

// Folder text as typed, the home folder to resolve it against, and the expected path.
struct ResolveCase {
    const char* reason;
    const char* text;
    const char* home;
    const char* expected;
};

void PrintTo(const ResolveCase& c, std::ostream* os) {
    *os << c.reason;
}

class ResolveOutputFolderTable : public ::testing::TestWithParam<ResolveCase> {};

// Relative text is joined to the home folder here, not to the current folder as in NormalizePath.
TEST_P(ResolveOutputFolderTable, TildeAndRelativeTextsMeanTheHomeFolder) {
    const ResolveCase& c = GetParam();
    EXPECT_EQ(ResolveOutputFolder(c.text, c.home), c.expected) << c.reason;
}

// Dots are resolved after the tilde is replaced: "~/../../x" becomes "/home/me/../../x" and then
// "/x". The tilde counts only when it stands alone or before a separator, so "~x/out" is a folder
// named "~x" below home. Empty text stays empty instead of turning into the home folder.
INSTANTIATE_TEST_SUITE_P(
    Rows, ResolveOutputFolderTable,
    ::testing::Values(
        ResolveCase{"absolute in its normal form", "/srv/out/", "/home/me", "/srv/out"},
        ResolveCase{"absolute with dots", "/srv/./a/../out", "/home/me", "/srv/out"},
        ResolveCase{"tilde alone", "~", "/home/me", "/home/me"},
        ResolveCase{"tilde and separator", "~/", "/home/me", "/home/me"},
        ResolveCase{"below tilde", "~/Pictures/out", "/home/me", "/home/me/Pictures/out"},
        ResolveCase{"relative is below home", "out", "/home/me", "/home/me/out"},
        ResolveCase{"relative with dots", "./a/../out", "/home/me/", "/home/me/out"},
        ResolveCase{"dots above home", "~/../../x", "/home/me", "/x"},
        ResolveCase{"tilde inside a name is a name", "~x/out", "/home/me", "/home/me/~x/out"},
        ResolveCase{"empty stays empty", "", "/home/me", ""},
        ResolveCase{"no home known: unchanged", "out", "", "out"}));

TEST(CheckOutputFolder, TellsMissingFilesFoldersAndPermissions) {
    TempDir tmp;
    ASSERT_EQ(mkdir((tmp / "out").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(tmp / "file", "x"));
    // Links are judged by what they point to: one to a folder is usable, one to a file is not a
    // folder, and one whose target does not exist counts as missing.
    ASSERT_EQ(symlink((tmp / "out").c_str(), (tmp / "link").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "file").c_str(), (tmp / "filelink").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "gone").c_str(), (tmp / "dangling").c_str()), 0);
    // "file/x" asks for something below a plain file. The answer is Missing, not NotAFolder,
    // because the path itself names nothing.
    struct Row {
        const char* name;
        OutputFolderState expected;
    } rows[] = {
        {"out", OutputFolderState::Usable},       {"link", OutputFolderState::Usable},
        {"missing", OutputFolderState::Missing},  {"dangling", OutputFolderState::Missing},
        {"file", OutputFolderState::NotAFolder},  {"filelink", OutputFolderState::NotAFolder},
        {"file/x", OutputFolderState::Missing},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CheckOutputFolder((tmp / row.name).c_str()), row.expected) << row.name;
    // Empty text, which ResolveOutputFolder passes through unchanged, ends up here as a missing
    // folder.
    EXPECT_EQ(CheckOutputFolder(""), OutputFolderState::Missing);

    // Search without write, and write without search: no file can be created in either.
    const mode_t modes[] = {0555, 0222};
    for (mode_t mode : modes) {
        // to_string writes the mode in decimal, so the folders are named "locked365" and
        // "locked146". The same expression rebuilds the names below.
        const std::string folder = tmp / ("locked" + std::to_string(mode));
        ASSERT_EQ(mkdir(folder.c_str(), mode), 0);
        // mkdir takes the umask off the mode: under 022, 0222 would become 0200 and lose the write
        // bits for group and others. chmod sets the exact bits the case needs.
        ASSERT_EQ(chmod(folder.c_str(), mode), 0);
    }
    ASSERT_EQ(mkdir((tmp / "given").c_str(), 0700), 0);
    // Mode 0700 admits the owner only, so the folder must change hands before the unprivileged
    // checks can use it.
    GiveToUnprivileged(tmp / "given");
    EXPECT_EQ(RunAsUnprivileged([&] {
                  // Each failure has its own number: 1 and 2 for the locked folders, 3 and 4 for a
                  // new folder inside them, 8 and 9 for the user's own folder. The outer check
                  // expects 0.
                  for (size_t k = 0; k < 2; ++k) {
                      const std::string locked = tmp / ("locked" + std::to_string(modes[k]));
                      if (CheckOutputFolder(locked.c_str()) != OutputFolderState::NotWritable)
                          return static_cast<int>(k) + 1;
                      // A folder that could not be made there: refused for want of permission.
                      if (CheckOutputFolder((locked + "/new/").c_str()) !=
                          OutputFolderState::NotWritable)
                          return static_cast<int>(k) + 3;
                  }
                  // Below a folder of the user's own, a missing folder is only missing.
                  if (CheckOutputFolder((tmp / "given/new").c_str()) != OutputFolderState::Missing)
                      return 8;
                  // A folder of the user's own is usable.
                  return CheckOutputFolder((tmp / "given").c_str()) == OutputFolderState::Usable ? 0
                                                                                              : 9;
              }),
              0);
}

} // namespace
