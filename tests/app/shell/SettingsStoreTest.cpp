/*
 * Checks the settings store against real files in temporary folders. The fixture's tests set
 * g_strSettingsPath before their first call, so GetSettingsPath returns early and the choice of a
 * settings file plays no part in them. The last test covers that choice: it runs a copied program,
 * which has to work out the path from its own folder. Cases that depend on permission bits make
 * their store calls through RunAsUnprivileged and report back by return code.
 */
#include "SettingsStore.h"

#include "ChildProcess.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Points the store at a settings.ini in a fresh folder; the path is computed once per process,
// so setting it first keeps the tests away from the file beside the test executable.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = m_dir / "app";
        ASSERT_EQ(mkdir(m_folder.c_str(), 0777), 0);
        m_file = m_folder + "/settings.ini";
        g_strSettingsPath = m_file.c_str();
    }
    // Emptied so that this test's folder does not carry over to whatever uses the store next in
    // this process.
    void TearDown() override { g_strSettingsPath.Empty(); }

    TempDir m_dir;
    std::string m_folder, m_file;
};
} // namespace

TEST_F(SettingsStore, FirstRunReadsEmptyAndFirstWriteCreatesTheFile) {
    EXPECT_EQ(ReadSetting("Width"), "");
    EXPECT_TRUE(ListFolder(m_folder).empty()) << "reading creates nothing";
    EXPECT_EQ(WriteSetting("CreateSubFolder", "false"), TRUE);
    EXPECT_EQ(WriteSetting("Width", "600"), TRUE);
    EXPECT_EQ(ReadFile(m_file), "[Settings]\nCreateSubFolder=false\nWidth=600\n");
    EXPECT_EQ(ReadSetting("Width"), "600");
    EXPECT_EQ(g_strSettingsPath, m_file.c_str()) << "the path is kept once set";
}

TEST_F(SettingsStore, ReadsWhatTheFileHolds) {
    ASSERT_TRUE(WriteFile(m_file, "[Settings]\nWidth=\nCreateSubFolder=True\nformat=bmp 24 bit\n"
                                  "[Other]\nHeight=9\n"));
    struct Row {
        const char* key;
        const char* expected;
        const char* reason;
    } rows[] = {
        {"Width", "", "a key with an empty value reads like a missing one"},
        {"CreateSubFolder", "True", "the value keeps its letter case"},
        {"Format", "bmp 24 bit", "the key is found in any letter case"},
        {"Height", "", "keys of other sections are not read"},
        {"LastInput", "", "missing key"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ReadSetting(row.key), row.expected) << row.reason;
}

TEST_F(SettingsStore, ReadStopsAt2599Bytes) {
    // The 3000 bytes overrun the store's 2600-byte buffer, whose last byte holds the ending null,
    // so 2599 remain.
    ASSERT_TRUE(WriteFile(m_file, "[Settings]\nLastOutput=" + std::string(3000, 'x') + "\n"));
    EXPECT_EQ(ReadSetting("LastOutput"), CString(std::string(2599, 'x')));
}

TEST_F(SettingsStore, WriteKeepsTheRestOfTheFile) {
    const std::string before =
        "; written by hand\n[Settings]\nFormat=PNG\nWidth=1\n\n[Mine]\nA=1\n";
    ASSERT_TRUE(WriteFile(m_file, before));
    EXPECT_EQ(WriteSetting("Width", "640"), TRUE);
    // The value carries a line break and a section header. Only its first line may reach the file,
    // or the rest would open a section of its own.
    EXPECT_EQ(WriteSetting("LastOutput", "/home/u/out\n[Evil]"), TRUE);
    // Width changes in place, while the new key joins the end of its section, ahead of the blank
    // line before [Mine].
    EXPECT_EQ(ReadFile(m_file), "; written by hand\n[Settings]\nFormat=PNG\nWidth=640\n"
                                "LastOutput=/home/u/out\n\n[Mine]\nA=1\n");
}

// Run as an unprivileged user: as root the permission bits would not stop the write.
TEST_F(SettingsStore, ReadOnlyFileOrFolderKeepsTheStoredValues) {
    const std::string stored = "[Settings]\nWidth=320\n";
    struct Row {
        bool withFile;
        mode_t fileMode, folderMode;
        const char* reason;
    } rows[] = {
        {true, 0444, 0777, "read-only settings.ini"},
        {true, 0666, 0555, "settings.ini in a read-only folder"},
        {false, 0, 0555, "no settings.ini in a read-only folder"},
    };
    for (const auto& row : rows) {
        // Removing and creating files needs write permission on the folder, so it is opened up
        // before the file is set up.
        chmod(m_folder.c_str(), 0777);
        unlink(m_file.c_str());
        if (row.withFile) {
            ASSERT_TRUE(WriteFile(m_file, stored));
            GiveToUnprivileged(m_file);
            chmod(m_file.c_str(), row.fileMode);
        }
        GiveToUnprivileged(m_folder);
        // The folder's mode comes last, since a 0555 folder would refuse the new file.
        chmod(m_folder.c_str(), row.folderMode);
        const std::string expected = row.withFile ? "320" : "";
        int rc = RunAsUnprivileged([&] {
            if (ReadSetting("Width") != expected.c_str())
                return 1;
            // The writer replaces the file through a new one in the same folder, so even a 0666
            // file cannot be changed when its folder is 0555.
            if (WriteSetting("Width", "999") != FALSE)
                return 2;
            return ReadSetting("Width") == expected.c_str() ? 0 : 3;
        });
        EXPECT_EQ(rc, 0) << row.reason << " (1: wrong read, 2: write reported success, 3: "
                         << "value changed)";
        chmod(m_folder.c_str(), 0777);
        EXPECT_EQ(ReadFile(m_file), row.withFile ? stored : "") << row.reason;
        // The count also catches a replacement file left behind by the failed write.
        EXPECT_EQ(ListFolder(m_folder).size(), row.withFile ? 1u : 0u) << row.reason;
    }
}

TEST_F(SettingsStore, UnreadableFileReadsAsMissing) {
    ASSERT_TRUE(WriteFile(m_file, "[Settings]\nWidth=320\n"));
    // Mode 0 denies reading even to the file's owner, but not to root, hence the unprivileged run.
    chmod(m_file.c_str(), 0);
    int rc = RunAsUnprivileged([] { return ReadSetting("Width") == "" ? 0 : 1; });
    EXPECT_EQ(rc, 0);
}

namespace {
// Runs program with args in folder cwd and returns its standard output; exit status into status.
std::string RunIn(const std::string& cwd, const std::string& program, std::vector<std::string> args,
                  int& status) {
    args.insert(args.begin(), program);
    ChildRun run = RunChild(args, cwd);
    status = run.status;
    return run.out;
}
} // namespace

// A copy of a small program around the store, started from another current directory, keeps its
// settings beside itself.
TEST(SettingsPath, BesideTheExecutableWhateverTheCurrentDirectory) {
    TempDir dir;
    std::string bin = dir / "bin", elsewhere = dir / "elsewhere";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    std::string probe = bin + "/probe";
    // The store looks beside the running executable, so the probe is copied: run from where it was
    // built, it would use that folder instead.
    ASSERT_TRUE(WriteFile(probe, ReadFile(SETTINGS_PROBE)));
    ASSERT_EQ(chmod(probe.c_str(), 0755), 0);

    int status = -1;
    // The folder is writable and has no ../share/applications/folinex.desktop, so
    // ChooseSettingsFiles takes it for a portable copy despite its name "bin".
    RunIn(elsewhere, probe, {"write", "Width", "640"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(bin + "/settings.ini"), "[Settings]\nWidth=640\n");
    EXPECT_TRUE(ListFolder(elsewhere).empty()) << "nothing lands in the current directory";
    EXPECT_EQ(RunIn(elsewhere, probe, {"read", "Width"}, status), "640");
    // A second starting folder shows that the read, too, does not depend on the current directory.
    EXPECT_EQ(RunIn("/", probe, {"read", "Width"}, status), "640");
}
