/*
 * Tests reading and writing single keys of INI files through the Win32-style profile calls, on
 * real files in a TempDir. Read rows cover parsing, defaults and cutting to the buffer. Write rows
 * compare the complete file before and after, so an unwanted change to another line shows up. The
 * failure tests demand that a refused or shortened write leaves the old content and no extra file;
 * where permissions or limits matter, the call runs inside RunAsUnprivileged and the files are
 * examined after it returns.
 */
#include "ProfileFile.h"

#include "TempDir.h"
#include "Unprivileged.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Read(const std::string& file, const char* section, const char* key,
                 const char* defaultValue = nullptr, DWORD size = 2600) {
    // The fill contains no terminator, so a call that returned 0 without touching the buffer would
    // fail the length check below and not pass for an empty value.
    std::string buffer(size, '\x7f');
    DWORD n =
        GetPrivateProfileStringA(section, key, defaultValue, buffer.data(), size, file.c_str());
    // The count leaves out the terminator, also when the value is cut: "abcdef" read with size 4
    // gives "abc" and must return 3.
    EXPECT_EQ(n, std::char_traits<char>::length(buffer.c_str()));
    // Going through c_str() ends the result at the terminator and drops the remaining fill bytes.
    return buffer.c_str();
}
} // namespace

TEST(ProfileRead, FindsTheKeyOfTheSection) {
    struct Row {
        const char* content;
        const char* key;
        const char* expected;
        const char* reason;
    } rows[] = {
        {"[Settings]\nWidth=600\n", "Width", "600", "plain key=value"},
        {"[settings]\nWIDTH=600\n", "width", "600", "names ignore letter case"},
        {"  [ Settings ]  \n  Width  =  600  \n", "Width", "600", "spaces around names and value"},
        {"[Settings]\r\nWidth=600\r\n", "Width", "600", "CRLF line ends"},
        {"[Settings]\nWidth=600", "Width", "600", "no line break at the end"},
        {"[Other]\nWidth=1\n[Settings]\nWidth=2\n", "Width", "2", "same key in another section"},
        {"[Settings]\nWidth=2\n[Other]\nWidth=1\n", "Width", "2", "section ends at the next one"},
        {"[Settings]\nHeight=1\n", "Width", "", "missing key"},
        {"[Other]\nWidth=1\n", "Width", "", "missing section"},
        {"Width=1\n[Settings]\n", "Width", "", "a key before any section belongs to none"},
        {"[Settings]\nWidth=\n", "Width", "", "empty value"},
        {"[Settings]\nLastOutput=/a=b c\n", "LastOutput", "/a=b c", "value keeps '=' and spaces"},
        {"[Settings]\n;Width=1\nWidth=2\n", "Width", "2", "a comment line is no key"},
        {"", "Width", "", "empty file"},
        {"\xEF\xBB\xBF[Settings]\nWidth=600\n", "Width", "600", "a UTF-8 byte-order mark"},
        {"\xEF\xBB\xBFWidth=1\n[Settings]\n", "Width", "", "the mark starts no section"},
    };
    TempDir dir;
    for (const auto& row : rows) {
        // The same file name serves each row, so a reader that kept an earlier row's content would
        // show up where the expected values differ.
        ASSERT_TRUE(WriteFile(dir / "s.ini", row.content));
        EXPECT_EQ(Read(dir / "s.ini", "Settings", row.key), row.expected) << row.reason;
    }
}

TEST(ProfileRead, MissingOrUnreadableGivesTheDefault) {
    TempDir dir;
    // A null default acts as an empty string.
    EXPECT_EQ(Read(dir / "none.ini", "Settings", "Width"), "") << "missing file, null default";
    EXPECT_EQ(Read(dir / "none.ini", "Settings", "Width", "dflt"), "dflt") << "missing file";
    EXPECT_EQ(Read(dir.path(), "Settings", "Width", "dflt"), "dflt") << "a folder is no file";
    ASSERT_TRUE(WriteFile(dir / "s.ini", "[Settings]\nWidth=600\n"));
    chmod((dir / "s.ini").c_str(), 0);
    // Mode 0 does not stop root, hence the unprivileged run. The text is compared inside the
    // lambda because an int is what comes back.
    int rc =
        RunAsUnprivileged([&] { return Read(dir / "s.ini", "Settings", "Width") == "" ? 0 : 1; });
    EXPECT_EQ(rc, 0) << "an unreadable file reads as missing";
}

// A FIFO named like the settings file would block an ordinary open until a writer came.
TEST(ProfileRead, AFifoIsNeitherWaitedOnNorReplaced) {
    TempDir dir;
    std::string fifo = dir / "s.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_EQ(Read(fifo, "Settings", "Width", "dflt"), "dflt");
    EXPECT_EQ(WritePrivateProfileStringA("Settings", "Width", "1", fifo.c_str()), FALSE);
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
    // A second entry here would be a temporary copy left behind by the refused write.
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"s.ini"});
}

TEST(ProfileRead, CutsToTheBuffer) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "s.ini", "[Settings]\nKey=abcdef\n"));
    // The size includes the terminator: "abcdef" needs 7 bytes, so 4 keeps three characters, 1 has
    // room for the terminator alone, and 7 fits exactly.
    EXPECT_EQ(Read(dir / "s.ini", "Settings", "Key", nullptr, 4), "abc");
    EXPECT_EQ(Read(dir / "s.ini", "Settings", "Key", nullptr, 1), "");
    EXPECT_EQ(Read(dir / "s.ini", "Settings", "Key", nullptr, 7), "abcdef");
}

TEST(ProfileWrite, ChangesOnlyTheKeyLine) {
    // A replaced line takes the caller's spelling of the key while the section header keeps its
    // own: "[SETTINGS]" with "width=1" becomes "[SETTINGS]" with "Width=5". A new key goes before
    // the blank line that ends its section, so the gap to the next section stays.
    struct Row {
        const char* before; // nullptr: no file yet
        const char* key;
        const char* value; // nullptr removes the key
        const char* after;
        const char* reason;
    } rows[] = {
        {nullptr, "Width", "600", "[Settings]\nWidth=600\n",
         "first write creates file and section"},
        {"[Settings]\nWidth=1\nHeight=2\n", "Width", "600", "[Settings]\nWidth=600\nHeight=2\n",
         "replaced in place"},
        {"[SETTINGS]\nwidth=1\n", "Width", "5", "[SETTINGS]\nWidth=5\n",
         "matched without regard to case, no second line"},
        {"; note\n[Other]\nA=1\n\n[Settings]\nWidth=1\n", "Height", "2",
         "; note\n[Other]\nA=1\n\n[Settings]\nWidth=1\nHeight=2\n", "comment and section survive"},
        {"[Settings]\nWidth=1\n\n[Other]\nA=1\n", "Height", "2",
         "[Settings]\nWidth=1\nHeight=2\n\n[Other]\nA=1\n", "new key goes to its own section"},
        {"[Other]\nA=1\n", "Width", "600", "[Other]\nA=1\n[Settings]\nWidth=600\n",
         "missing section is appended"},
        {"[Settings]\r\nWidth=1\r\n", "Width", "2", "[Settings]\r\nWidth=2\r\n", "keeps CRLF"},
        {"[Settings]\nWidth=1", "Height", "2", "[Settings]\nWidth=1\nHeight=2\n",
         "last line without a line break"},
        {"[Settings]\nWidth=1\n", "Width", "a\nHeight=9", "[Settings]\nWidth=a\n",
         "a line break cuts the value, no line is injected"},
        {"[Settings]\nWidth=1\n", "Width", "a\r\nb", "[Settings]\nWidth=a\n", "CRLF cuts as well"},
        {"[Settings]\nWidth=1\n", "Width", "", "[Settings]\nWidth=\n", "empty value"},
        {"[Settings]\nWidth=1\nHeight=2\n", "Width", nullptr, "[Settings]\nHeight=2\n",
         "null value removes the key"},
        {"\xEF\xBB\xBF[Settings]\nWidth=1\n", "Width", "2", "\xEF\xBB\xBF[Settings]\nWidth=2\n",
         "the byte-order mark stays, and the section after it is the one written"},
    };
    for (const auto& row : rows) {
        // A new folder for each row lets the listing below demand that s.ini is the sole entry.
        TempDir dir;
        std::string file = dir / "s.ini";
        if (row.before) {
            ASSERT_TRUE(WriteFile(file, row.before));
        }
        EXPECT_EQ(WritePrivateProfileStringA("Settings", row.key, row.value, file.c_str()), TRUE)
            << row.reason;
        EXPECT_EQ(ReadFile(file), row.after) << row.reason;
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"s.ini"})
            << row.reason << ": no temporary file is left";
    }
}

TEST(ProfileWrite, ReadsBackWhatItWrote) {
    TempDir dir;
    std::string file = dir / "s.ini";
    const char* values[] = {"BMP 24 Bit", "/home/u/My Docs/", "x=y", "\xc3\xa4\xc3\xb6", "true"};
    for (const char* value : values) {
        ASSERT_EQ(WritePrivateProfileStringA("Settings", "Key", value, file.c_str()), TRUE);
        EXPECT_EQ(Read(file, "Settings", "Key"), value);
    }
    // The loop overwrites one key again and again, so the last value in the list is the one found
    // here.
    EXPECT_EQ(Read(file, "settings", "KEY"), "true") << "names ignore letter case";
}

TEST(ProfileWrite, RefusesNamesThatCouldNotBeReadBack) {
    TempDir dir;
    std::string file = dir / "s.ini";
    // An equals sign would end the name early: "a=b=1" reads back as key "a" with value "b=1". A
    // line break in a key or a closing bracket in a section name would split the name in a similar
    // way.
    EXPECT_EQ(WritePrivateProfileStringA("Settings", "a=b", "1", file.c_str()), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("Settings", "a\nb", "1", file.c_str()), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("Set]tings", "a", "1", file.c_str()), FALSE);
    // A null value removes a key, but a null section or key name is refused.
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, "a", "1", file.c_str()), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA("Settings", nullptr, "1", file.c_str()), FALSE);
    EXPECT_TRUE(ListFolder(dir.path()).empty());
}

TEST(ProfileWrite, KeepsModeAndWritesThroughALink) {
    TempDir dir;
    std::string real = dir / "real.ini", link = dir / "s.ini";
    ASSERT_TRUE(WriteFile(real, "[Settings]\nWidth=1\n"));
    // 0640 differs from the 0644 that a new file commonly gets, so a replacement that did not take
    // over the old mode would be noticed.
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // The target is relative, so it has to be resolved from the link's folder and not from the
    // working directory.
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    ASSERT_EQ(WritePrivateProfileStringA("Settings", "Width", "2", link.c_str()), TRUE);
    struct stat st {};
    // lstat examines the link itself. Renaming a new file over the link's own path would have
    // turned it into a regular file and left real.ini with the old value.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(ReadFile(real), "[Settings]\nWidth=2\n");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Each case runs as an unprivileged user, so permission bits really refuse the write.
TEST(ProfileWrite, FailureLeavesTheOldFile) {
    const std::string old = "; mine\n[Settings]\nWidth=1\n";
    struct Row {
        mode_t fileMode;
        mode_t folderMode;
        const char* reason;
    } rows[] = {
        {0444, 0777, "read-only file in a writable folder"},
        {0666, 0555, "writable file in a read-only folder (no room for the new copy)"},
        {0222, 0777, "write-only file: its other lines cannot be kept"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        std::string folder = dir / "app";
        std::string file = folder + "/settings.ini";
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_TRUE(WriteFile(file, old));
        GiveToUnprivileged(file);
        GiveToUnprivileged(folder);
        chmod(file.c_str(), row.fileMode);
        chmod(folder.c_str(), row.folderMode);
        // The BOOL result travels as the int: 0 is the expected refusal, 1 would be a write that
        // went through, and a negative value from a failed run would not match either.
        int rc = RunAsUnprivileged(
            [&] { return WritePrivateProfileStringA("Settings", "Width", "2", file.c_str()); });
        EXPECT_EQ(rc, FALSE) << row.reason;
        // Permissions are opened again before the checks, since an ordinary user could not read
        // back a file with mode 0222, and a folder without write permission does not let its
        // entries be removed.
        chmod(folder.c_str(), 0777);
        chmod(file.c_str(), 0666);
        EXPECT_EQ(ReadFile(file), old) << row.reason;
        EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"settings.ini"}) << row.reason;
    }
}

// Replacing the file only needs the folder's permission, so the file's own mode is checked too:
// a file nobody may write stays as it is, also for root, as a read-only file does on Windows.
TEST(ProfileWrite, ReadOnlyFileStaysForEveryUser) {
    TempDir dir;
    std::string file = dir / "settings.ini";
    const std::string old = "[Settings]\nWidth=1\n";
    ASSERT_TRUE(WriteFile(file, old));
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(WritePrivateProfileStringA("Settings", "Width", "2", file.c_str()), FALSE);
    EXPECT_EQ(ReadFile(file), old);
}

TEST(ProfileWrite, FolderWithoutFileTakesNoNewFileWhenReadOnly) {
    TempDir dir;
    std::string folder = dir / "app";
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    std::string file = folder + "/settings.ini";
    // Root could create a file in a folder with mode 0555, so the call has to run unprivileged for
    // the refusal to happen.
    int rc = RunAsUnprivileged(
        [&] { return WritePrivateProfileStringA("Settings", "Width", "2", file.c_str()); });
    EXPECT_EQ(rc, FALSE);
    chmod(folder.c_str(), 0777);
    EXPECT_TRUE(ListFolder(folder).empty());
}

// A write cut short (here by a file-size limit, as a full disk would) must not replace the file.
TEST(ProfileWrite, ShortWriteLeavesTheOldFile) {
    TempDir dir;
    std::string file = dir / "settings.ini";
    const std::string old = "[Settings]\nWidth=1\n";
    ASSERT_TRUE(WriteFile(file, old));
    GiveToUnprivileged(file);
    // 8192 characters are eight times the limit set below, so the new content cannot fit however
    // the writes are divided.
    std::string big(8192, 'x');
    int rc = RunAsUnprivileged([&] {
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, the write fails with an error instead, and the function's own failure handling
        // is what gets tested.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        // 99 is neither TRUE nor FALSE, so a limit that could not be set fails the test and does
        // not pass for a refused write.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 99;
        return WritePrivateProfileStringA("Settings", "Width", big.c_str(), file.c_str());
    });
    EXPECT_EQ(rc, FALSE);
    EXPECT_EQ(ReadFile(file), old);
    // The partly written copy must be gone as well, leaving the old file alone in the folder.
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"settings.ini"});
}
