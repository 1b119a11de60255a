/*
 * Exercises the Win32-style file calls against a real file system: the path of the executable,
 * folder creation, access tests and the lookup of the documents folder. Tests that need files
 * build them in a TempDir, and most compare a table of rows whose reason is printed on a mismatch.
 * The access rows run through RunAsUnprivileged. The documents tests share a fixture that
 * redirects HOME and XDG_CONFIG_HOME, so the settings of the user running them have no influence.
 */
#include "FileSystem.h"

#include "TempDir.h"
#include "Unprivileged.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TEST(GetModuleFileName, GivesThisExecutable) {
    char path[MAX_PATH * 10];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, std::strlen(path));
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(access(path, X_OK), 0);
    EXPECT_NE(std::strstr(path, "test_win32_system"), nullptr);

    char small[5];
    // A cut path is reported by returning the buffer size itself, 5, although the text has 4
    // characters plus the terminator. A complete path returns its length, which is below the size.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small) << "cut to fit";
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
    EXPECT_EQ(std::strncmp(small, path, 4), 0);
}

TEST(CreateDirectory, CreatesOneLevelAndLeavesWhatExists) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "old").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(dir / "old/keep.txt", "x"));
    ASSERT_TRUE(WriteFile(dir / "file", "x"));
    struct Row {
        std::string path;
        BOOL result;
        bool isFolderAfter;
        const char* reason;
    } rows[] = {
        {dir / "new", TRUE, true, "parent exists"},
        {dir / "old", FALSE, true, "existing folder"},
        {dir / "a/b", FALSE, false, "missing parent is not created"},
        {dir / "file", FALSE, false, "existing file"},
        {"", FALSE, false, "empty path"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CreateDirectoryA(row.path.c_str(), nullptr), row.result) << row.reason;
        // The && stops before S_ISDIR when stat fails, so a missing path counts as no folder, as
        // in the rows with a missing parent and an empty path.
        struct stat st {};
        EXPECT_EQ(stat(row.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode), row.isFolderAfter)
            << row.reason;
    }
    EXPECT_EQ(ReadFile(dir / "old/keep.txt"), "x") << "content of an existing folder stays";
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"file", "new", "old"}));
}

// Run as an unprivileged user: root passes every permission test.
TEST(Access, ModesMapToReadAndWrite) {
    TempDir dir;
    std::string readOnly = dir / "ro", writeOnly = dir / "wo";
    ASSERT_TRUE(WriteFile(readOnly, "x"));
    ASSERT_TRUE(WriteFile(writeOnly, "x"));
    // The modes are set after the content is written, because a file with mode 0444 could not be
    // opened for writing by an ordinary user.
    chmod(readOnly.c_str(), 0444);
    chmod(writeOnly.c_str(), 0222);
    struct Row {
        std::string path;
        int mode;
        int result;
        const char* reason;
    } rows[] = {
        {readOnly, 0, 0, "exists"},        {readOnly, 4, 0, "readable"},
        {readOnly, 2, -1, "not writable"}, {readOnly, 6, -1, "not writable"},
        {writeOnly, 2, 0, "writable"},     {writeOnly, 6, -1, "not readable"},
        {dir / "none", 0, -1, "missing"},  {"", 0, -1, "empty path"},
    };
    int rc = RunAsUnprivileged([&] {
        // The lambda hands back one int, so the first failing row is returned as its index plus
        // one, leaving 0 for success: a mismatch in row 2 gives 3, and rows[rc - 1] below finds
        // its reason.
        for (size_t i = 0; i < std::size(rows); ++i)
            if (_access(rows[i].path.c_str(), rows[i].mode) != rows[i].result)
                return static_cast<int>(i) + 1;
        return 0;
    });
    ASSERT_GE(rc, 0);
    EXPECT_EQ(rc, 0) << (rc > 0 ? rows[rc - 1].reason : "");
}

namespace {
// Points HOME and XDG_CONFIG_HOME at test folders and restores them afterwards.
class DocumentsFolder : public ::testing::Test {
protected:
    // Both variables are saved before the first ASSERT. GoogleTest calls TearDown even after a
    // fatal failure in SetUp, and an empty slot would then make Restore unset a variable that had
    // a value.
    void SetUp() override {
        Save("HOME", m_home);
        Save("XDG_CONFIG_HOME", m_config);
        m_homeDir = m_dir / "home";
        ASSERT_EQ(mkdir(m_homeDir.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((m_homeDir + "/.config").c_str(), 0700), 0);
        setenv("HOME", m_homeDir.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        Restore("HOME", m_home);
        Restore("XDG_CONFIG_HOME", m_config);
    }
    // An unset variable leaves the slot empty, which is different from a variable set to an empty
    // string. Restore needs this to choose between unsetenv and setenv.
    static void Save(const char* name, std::optional<std::string>& slot) {
        if (const char* v = std::getenv(name))
            slot = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot)
            setenv(name, slot->c_str(), 1);
        else
            unsetenv(name);
    }
    // Folds both outcomes into one string for comparison: an absolute path starts with '/', so it
    // cannot be mistaken for "<failed>".
    std::string Documents() {
        // The initial text exposes a call that reports success without filling the buffer.
        char path[MAX_PATH] = "junk";
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)))
            return "<failed>";
        return path;
    }

    TempDir m_dir;
    std::string m_homeDir;
    std::optional<std::string> m_home, m_config;
};
} // namespace

TEST_F(DocumentsFolder, FollowsUserDirs) {
    ASSERT_EQ(mkdir((m_homeDir + "/Dokumente").c_str(), 0700), 0);
    // This folder has to exist, since a named folder that is missing falls back to home. The
    // quotes in its name are written with backslashes in the row's file content.
    ASSERT_EQ(mkdir((m_dir / "Docs \"x\"").c_str(), 0700), 0);
    struct Row {
        std::string userDirs; // empty: no file
        std::string expected;
        const char* reason;
    } rows[] = {
        {"", m_homeDir, "no user-dirs file: the home folder"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         m_homeDir + "/Dokumente", "relative to $HOME"},
        {"# comment\nXDG_DOCUMENTS_DIR=\"" + m_dir.path() + "/Docs \\\"x\\\"\"\n",
         m_dir / "Docs \"x\"", "absolute, with escaped quotes"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/\"\n", m_homeDir + "/Dokumente",
         "no trailing separator"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n", m_homeDir, "named folder missing: home"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", m_homeDir, "documents disabled: home"},
        {"XDG_DOCUMENTS_DIR=relative\n", m_homeDir, "malformed line ignored"},
    };
    for (const auto& row : rows) {
        // Removing the previous row's file makes an empty userDirs really mean that there is no
        // file. On the first row unlink fails, which does no harm.
        unlink((m_homeDir + "/.config/user-dirs.dirs").c_str());
        if (!row.userDirs.empty()) {
            ASSERT_TRUE(WriteFile(m_homeDir + "/.config/user-dirs.dirs", row.userDirs));
        }
        EXPECT_EQ(Documents(), row.expected) << row.reason;
    }
}

TEST_F(DocumentsFolder, HonoursXdgConfigHome) {
    ASSERT_EQ(mkdir((m_homeDir + "/Docs").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_dir / "cfg").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(m_dir / "cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"));
    // The home folder's .config has no user-dirs file in this test, so a lookup that ignored the
    // variable would end at home and not at Docs.
    setenv("XDG_CONFIG_HOME", (m_dir / "cfg").c_str(), 1);
    EXPECT_EQ(Documents(), m_homeDir + "/Docs");
}

TEST_F(DocumentsFolder, ProfileIsTheHomeFolderWhateverUserDirsSay) {
    ASSERT_EQ(mkdir((m_homeDir + "/Docs").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(m_homeDir + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"));
    char path[MAX_PATH] = "junk";
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), m_homeDir);
    // With the same file in place the documents lookup does give Docs, which proves that the file
    // is valid and that the profile lookup passed over it.
    EXPECT_EQ(Documents(), m_homeDir + "/Docs");
}

TEST_F(DocumentsFolder, FailsForOtherFoldersAndOverlongPaths) {
    char path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x1a, nullptr, 0, path), E_FAIL) << "only documents";
    std::string deep = m_dir.path();
    // Each level is really created, so the failure must come from the length and not from a
    // missing folder. The path grows in short steps because one name may not exceed 255 bytes on
    // common Linux file systems.
    while (deep.size() < MAX_PATH + 10) {
        deep += "/nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn";
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    setenv("HOME", deep.c_str(), 1);
    EXPECT_EQ(Documents(), "<failed>") << "a path that does not fit the 260-byte buffer";
}
