#include "PathHelpers.h"

#include "CDesktopStandIn.h"
#include "DoubleByteLocale.h"
#include "MessageBox.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// One line of a table: the path put in, the exact result, and the reason printed when they differ.
struct Row {
    const char* path;
    const char* expected;
    const char* reason;
};

// The Linux form of the path rules, with '/' as the separator.
const Row kTitleLinux[] = {
    {"/docs/report.pdf", "report", "plain file"},
    {"/docs/a.b.pdf", "a.b", "only the last extension goes"},
    {"/docs/report", "", "no dot at all"},
    {"/ver1.2/report", "", "the last dot belongs to a folder name"},
    {"report.pdf", "", "no separator"},
    {"/docs/.pdf", "", "the only dot starts the name"},
    {"/docs/back\\slash.pdf", "back\\slash", "a backslash is an ordinary character"},
    {"/report.pdf", "report", "file in the root"},
    {"", "", "empty path"},
};
// The result keeps its separator at the end, so a file name can be appended directly. It is empty
// when the path has no separator.
const Row kDirectoryLinux[] = {
    {"/docs/report.pdf", "/docs/", "with its trailing separator"},
    {"/", "/", "the root stays"},
    {"/docs/", "/docs/", "a folder path keeps itself"},
    {"report.pdf", "", "no separator"},
    {"C:\\docs\\report.pdf", "", "backslashes do not separate here"},
};
// The rule adds a separator unless the last character is one already; an empty path is no
// exception and becomes the root.
const Row kTrailingLinux[] = {
    {"/out", "/out/", "appended"},
    {"/out/", "/out/", "already there"},
    {"", "/", "empty becomes the separator"},
    {"/out\\", "/out\\/", "a backslash is no separator here"},
};

// The same rules in Windows form, with '\\' as the separator.
const Row kTitleWindows[] = {
    {"C:\\docs\\report.pdf", "report", "plain file"},
    {"C:\\docs\\a.b.pdf", "a.b", "only the last extension goes"},
    {"C:\\docs\\report", "", "no dot at all"},
    {"C:\\ver1.2\\report", "", "the last dot belongs to a folder name"},
    {"report.pdf", "", "no separator"},
    {"C:\\docs\\.pdf", "", "the only dot starts the name"},
    {"C:/docs/report.pdf", "", "forward slashes get no special treatment"},
};
const Row kDirectoryWindows[] = {
    {"C:\\docs\\report.pdf", "C:\\docs\\", "with its trailing backslash"},
    {"C:\\", "C:\\", "the drive root stays"},
    {"report.pdf", "", "no separator"},
};
// Adding twice changes nothing: a path that ends in the separator comes back as it was.
const Row kTrailingWindows[] = {
    {"C:\\out", "C:\\out\\", "appended"},
    {"C:\\out\\", "C:\\out\\", "already there"},
    {"", "\\", "empty becomes a single backslash"},
};

// The tables arrive as plain pointers, which do not know their length, hence a count for each.
// EXPECT lets the remaining rows run after a mismatch.
void CheckAll(char separator, const Row* title, size_t titles, const Row* directory,
              size_t directories, const Row* trailing, size_t trailings) {
    for (size_t i = 0; i < titles; ++i)
        EXPECT_EQ(pathdetail::GetPathTitle(title[i].path, separator), title[i].expected)
            << title[i].path << ": " << title[i].reason;
    for (size_t i = 0; i < directories; ++i)
        EXPECT_EQ(pathdetail::GetPathDirectory(directory[i].path, separator), directory[i].expected)
            << directory[i].path << ": " << directory[i].reason;
    for (size_t i = 0; i < trailings; ++i) {
        // The function changes its argument in place, so each row works on a copy of its own.
        CString path(trailing[i].path);
        pathdetail::AddTrailingSeparator(path, separator);
        EXPECT_EQ(path, trailing[i].expected) << trailing[i].path << ": " << trailing[i].reason;
    }
}
} // namespace

TEST(PathHelpers, LinuxForm) {
    for (const Row& row : kTitleLinux)
        EXPECT_EQ(GetPathTitle(row.path), row.expected) << row.path << ": " << row.reason;
    for (const Row& row : kDirectoryLinux)
        EXPECT_EQ(GetPathDirectory(row.path), row.expected) << row.path << ": " << row.reason;
    for (const Row& row : kTrailingLinux) {
        CString path(row.path);
        AddTrailingBackslash(path);
        EXPECT_EQ(path, row.expected) << row.path << ": " << row.reason;
    }
    // The same rows with the separator given explicitly: the public functions must behave as the
    // '/' form does.
    CheckAll('/', kTitleLinux, std::size(kTitleLinux), kDirectoryLinux, std::size(kDirectoryLinux),
             kTrailingLinux, std::size(kTrailingLinux));
}

TEST(PathHelpers, WindowsForm) {
    CheckAll('\\', kTitleWindows, std::size(kTitleWindows), kDirectoryWindows,
             std::size(kDirectoryWindows), kTrailingWindows, std::size(kTrailingWindows));
}

namespace {
// The locale belongs to the whole process, so a test that changed it without restoring it would
// affect those that follow.
class PathHelpersShiftJis : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = UseShiftJisLocale();
        // The helper returns an empty string on success and otherwise the reason, with which the
        // test is skipped rather than failed.
        if (!why.empty())
            GTEST_SKIP() << why;
    }
    // gtest calls this after a skipped SetUp as well, so the C locale is restored in either case.
    void TearDown() override { RestoreCLocale(); }
};
} // namespace

// "\x95\x5c" is one kanji whose second byte has the backslash's code; it must not split a path.
TEST_F(PathHelpersShiftJis, SecondByteIsNoSeparator) {
    // In the first row a search by single bytes would take the kanji's 0x5C for the last
    // separator. That would leave ".pdf", whose only dot starts the name, and the title would be
    // empty instead of the kanji.
    const Row titles[] = {
        {"C:\\docs\\\x95\x5c.pdf", "\x95\x5c", "kanji file name keeps its second byte"},
        {"C:\\\x95\x5c\\a.pdf", "a", "kanji folder name: split at the real backslash"},
        {"\x95\x5c.pdf", "", "the kanji alone is no separator"},
    };
    // Here a search by bytes would return the first path whole, as its last byte is 0x5C, and so
    // take the file name for a folder.
    const Row directories[] = {
        {"C:\\docs\\\x95\x5c", "C:\\docs\\", "not cut after the kanji"},
        {"C:\\\x95\x5c\\a.pdf", "C:\\\x95\x5c\\", "kanji folder kept whole"},
    };
    // The trailing test looks at the last byte only, so the kanji counts as a trailing backslash.
    const Row trailing[] = {
        {"C:\\\x95\x5c", "C:\\\x95\x5c", "last byte 0x5C: nothing appended"},
    };
    CheckAll('\\', titles, std::size(titles), directories, std::size(directories), trailing,
             std::size(trailing));
    EXPECT_EQ(GetPathTitle("/docs/\x95\x5c.pdf"), "\x95\x5c") << "Linux form in the same locale";
}

// Run as an unprivileged user, so that permission bits count (the suite runs as root in CI).
TEST(IsPathAccessible, NeedsReadAndWrite) {
    TempDir dir;
    std::string roFolder = dir / "ro-folder", rwFolder = dir / "rw-folder";
    std::string roFile = dir / "ro-file", rwFile = dir / "rw-file", missing = dir / "missing";
    ASSERT_EQ(mkdir(roFolder.c_str(), 0555), 0);
    ASSERT_EQ(mkdir(rwFolder.c_str(), 0777), 0);
    // mkdir's mode is reduced by the umask: with 022 the folder would have 0755 and be closed to
    // other users' writes. chmod is not masked.
    chmod(rwFolder.c_str(), 0777); // past the umask
    ASSERT_TRUE(WriteFile(roFile, "x"));
    ASSERT_TRUE(WriteFile(rwFile, "x"));
    // The modes are set after writing, since a read-only file could not be filled by an ordinary
    // user.
    chmod(roFile.c_str(), 0444);
    chmod(rwFile.c_str(), 0666);
    struct Case {
        const char* path;
        bool expected;
        const char* reason;
    } cases[] = {
        {rwFolder.c_str(), true, "existing writable folder"},
        {roFolder.c_str(), false, "a folder the user may not write into cannot take files (Linux)"},
        {rwFile.c_str(), true, "existing writable file"},
        {roFile.c_str(), false, "read-only file"},
        {missing.c_str(), false, "missing path"},
        {"", false, "empty string"},
        {nullptr, false, "null"},
    };
    // Returns 0 when all cases hold, otherwise the position of the first wrong one counted from 1,
    // so that the first case is not taken for success. A wrong answer for the read-only file,
    // index 3, gives 4.
    int rc = RunAsUnprivileged([&] {
        for (size_t i = 0; i < std::size(cases); ++i)
            if (IsPathAccessible(cases[i].path) != cases[i].expected)
                return static_cast<int>(i) + 1;
        return 0;
    });
    // Must be fatal before the result is used; a negative value means that no case number came
    // back.
    ASSERT_GE(rc, 0);
    EXPECT_EQ(rc, 0) << (rc > 0 ? cases[rc - 1].reason : "");
}

TEST(ShowInformation, InformationBoxOwnedByTheActiveWindow) {
    // Holds the texts as strings of its own, because the pointers passed to the box need not stay
    // valid after the call.
    struct Shown {
        HWND owner;
        std::string text, caption;
        UINT type;
    };
    std::vector<Shown> shown;
    // An arbitrary handle that is compared but never used as a window.
    HWND active = reinterpret_cast<HWND>(0x42);
    {
        CDesktopStandIn desktop;
        desktop.activeWindow = [active] { return active; };
        desktop.messageBox = [&](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
            shown.push_back({owner, text, caption, type});
            // Answers according to the buttons asked for, so the two return values below also show
            // that ShowInformation passes on the box's answer.
            return (type & MB_YESNO) ? IDYES : IDOK;
        };
        EXPECT_EQ(ShowInformation("Select output folder."), IDOK);
        // The second argument asks for Yes and No: MB_YESNO (0x04) joins the information icon
        // (0x40), which gives the 0x44 checked below.
        EXPECT_EQ(ShowInformation("Overwrite?", 1), IDYES);
    }
    // Fatal, because the checks that follow index both entries.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, active);
    EXPECT_EQ(shown[0].text, "Select output folder.");
    EXPECT_EQ(shown[0].caption, "Information");
    EXPECT_EQ(shown[0].type, 0x40u) << "information icon, OK button";
    EXPECT_EQ(shown[1].type, 0x44u) << "information icon, Yes and No";
}
