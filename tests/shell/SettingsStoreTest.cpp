/*
 * Checks where settings are kept and how the ini file is read and changed. Tests on the
 * SettingsStore fixture call the store in this process or under the unprivileged user, and they
 * share the global g_strSettingsPath, which has to be set before the first read or write. The
 * SettingsPath tests leave that global alone: they call ChooseSettingsFiles directly or run a copy
 * of the probe program, because the place depends on the folder of the executable. File contents
 * are compared whole, so key order, blank lines and the last newline count too.
 */
#include "SettingsStore.h"

#include "ChildProcess.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Points the store at a settings.ini in a fresh folder; the path is computed once per process,
// so setting it first keeps the tests away from the file beside the test executable.
class SettingsStore : public ::testing::Test {
protected:
    // Only the folder is made, not the file, so a test begins with settings.ini missing unless it
    // writes one itself. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        m_folder = m_dir / "app";
        ASSERT_EQ(mkdir(m_folder.c_str(), 0777), 0);
        m_file = m_folder + "/settings.ini";
        g_strSettingsPath = m_file.c_str();
    }
    // The global outlives the fixture object, so without this the next test would begin with the
    // path of an earlier test's folder.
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
    // Two writes give one section header, with the keys in the order they were written.
    EXPECT_EQ(ReadFile(m_file), "[Settings]\nCreateSubFolder=false\nWidth=600\n");
    EXPECT_EQ(ReadSetting("Width"), "600");
    EXPECT_EQ(g_strSettingsPath, m_file.c_str()) << "the path is kept once set";
}

TEST_F(SettingsStore, ReadsWhatTheFileHolds) {
    // One file serves all rows: format is stored in lower case and Height stands only under
    // [Other], so a lookup that minded letter case or ignored sections would fail its row.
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

// Of the 3000 bytes stored, the last 401 are dropped and the caller gets the shortened value with
// no sign of it.
TEST_F(SettingsStore, ReadStopsAt2599Bytes) {
    ASSERT_TRUE(WriteFile(m_file, "[Settings]\nLastOutput=" + std::string(3000, 'x') + "\n"));
    EXPECT_EQ(ReadSetting("LastOutput"), CString(std::string(2599, 'x')));
}

TEST_F(SettingsStore, WriteKeepsTheRestOfTheFile) {
    const std::string before =
        "; written by hand\n[Settings]\nFormat=PNG\nWidth=1\n\n[Mine]\nA=1\n";
    ASSERT_TRUE(WriteFile(m_file, before));
    // An existing key is replaced on its own line, so Width stays below Format and the comment
    // above the section survives.
    EXPECT_EQ(WriteSetting("Width", "640"), TRUE);
    // A new key goes after the last key of [Settings], before the blank line. Its value is cut at
    // the line break; written whole, the rest would stand in the file as a section header of its
    // own.
    EXPECT_EQ(WriteSetting("LastOutput", "/home/u/out\n[Evil]"), TRUE);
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
        // Each row starts from a writable folder without a file. The mode is set by chmod because
        // the umask can narrow the one given to mkdir, and the result of unlink is ignored because
        // the first row has nothing to remove.
        chmod(m_folder.c_str(), 0777);
        unlink(m_file.c_str());
        if (row.withFile) {
            ASSERT_TRUE(WriteFile(m_file, stored));
            GiveToUnprivileged(m_file);
            chmod(m_file.c_str(), row.fileMode);
        }
        // The folder's mode is set after the file exists: at 0555 it would refuse the new file to
        // a test process that is not root.
        GiveToUnprivileged(m_folder);
        chmod(m_folder.c_str(), row.folderMode);
        const std::string expected = row.withFile ? "320" : "";
        // The lambda runs in another process, where a failed EXPECT would not count for this test,
        // so each check reports through its own return value.
        int rc = RunAsUnprivileged([&] {
            if (ReadSetting("Width") != expected.c_str())
                return 1;
            if (WriteSetting("Width", "999") != FALSE)
                return 2;
            return ReadSetting("Width") == expected.c_str() ? 0 : 3;
        });
        EXPECT_EQ(rc, 0) << row.reason << " (1: wrong read, 2: write reported success, 3: "
                         << "value changed)";
        chmod(m_folder.c_str(), 0777);
        EXPECT_EQ(ReadFile(m_file), row.withFile ? stored : "") << row.reason;
        // The count shows that a refused write leaves no extra file behind, such as a
        // half-finished replacement.
        EXPECT_EQ(ListFolder(m_folder).size(), row.withFile ? 1u : 0u) << row.reason;
    }
}

TEST_F(SettingsStore, UnreadableFileReadsAsMissing) {
    ASSERT_TRUE(WriteFile(m_file, "[Settings]\nWidth=320\n"));
    chmod(m_file.c_str(), 0);
    int rc = RunAsUnprivileged([] { return ReadSetting("Width") == "" ? 0 : 1; });
    EXPECT_EQ(rc, 0);
}

namespace {
// Runs program with args in folder cwd and returns its standard output; exit status into status.
std::string RunIn(const std::string& cwd, const std::string& program, std::vector<std::string> args,
                  int& status) {
    // args is a copy, so the caller's list stays as it was; the program's path becomes argv[0], as
    // a started program expects.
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
    // The copy is made from bytes alone and so has no execute permission until the chmod below.
    ASSERT_TRUE(WriteFile(probe, ReadFile(SETTINGS_PROBE)));
    ASSERT_EQ(chmod(probe.c_str(), 0755), 0);

    int status = -1;
    // The write and the two reads are separate processes, so the value can pass between them only
    // through the file.
    RunIn(elsewhere, probe, {"write", "Width", "640"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(bin + "/settings.ini"), "[Settings]\nWidth=640\n");
    EXPECT_TRUE(ListFolder(elsewhere).empty()) << "nothing lands in the current directory";
    EXPECT_EQ(RunIn(elsewhere, probe, {"read", "Width"}, status), "640");
    EXPECT_EQ(RunIn("/", probe, {"read", "Width"}, status), "640");
}

// Where the settings live, decided as the unprivileged user for whom the permissions count.
TEST(SettingsPath, BesideTheExecutableWhenWritableThereElseInTheUsersFolder) {
    enum Where { Beside, User };
    struct Row {
        mode_t folderMode;
        const char* file; // what settings.ini beside the executable is: "", "file" or "folder"
        mode_t fileMode;
        bool installed;
        Where where;
        const char* reason;
    } rows[] = {
        {0755, "", 0, false, Beside, "a writable folder: the portable case"},
        {0755, "file", 0644, false, Beside, "a writable settings.ini"},
        {0755, "file", 0444, false, User, "a read-only settings.ini: the administrator's"},
        {0555, "", 0, false, User, "a folder that takes no new file"},
        {0555, "file", 0666, false, User,
         "a writable file in a read-only folder cannot be replaced"},
        {0755, "folder", 0755, false, User, "settings.ini is a folder"},
        {0755, "", 0, true, User, "an installed program never writes beside itself"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        // bin ends in a slash because ChooseSettingsFiles is given the folder in that form and
        // file names are simply appended to it. The config folder is never created: the choice has
        // to work before it exists.
        std::string prefix = dir / "usr", bin = prefix + "/bin/", config = dir / "config";
        std::filesystem::create_directories(bin);
        // The first and the last row differ only in this file, so it alone moves the settings to
        // the user's folder.
        if (row.installed) {
            std::filesystem::create_directories(prefix + "/share/applications");
            ASSERT_TRUE(WriteFile(prefix + "/share/applications/folinex.desktop", ""));
        }
        std::string beside = bin + "settings.ini";
        if (std::string(row.file) == "file") {
            ASSERT_TRUE(WriteFile(beside, "[Settings]\n"));
        } else if (std::string(row.file) == "folder") {
            ASSERT_EQ(mkdir(beside.c_str(), 0755), 0);
        }
        if (*row.file) {
            GiveToUnprivileged(beside);
            chmod(beside.c_str(), row.fileMode);
        }
        // The unprivileged user becomes the owner, so the owner digit of the mode decides: 7 lets
        // it create files here, 5 does not.
        GiveToUnprivileged(bin);
        chmod(bin.c_str(), row.folderMode);

        // For Beside only strFile is set; the other two members keep their initial values, which
        // means no defaults file and no user file.
        SettingsFiles expected;
        if (row.where == Beside) {
            expected.strFile = beside.c_str();
        } else {
            expected.strFile = (config + "/folinex/settings.ini").c_str();
            // The file beside the executable is named as the defaults even in the rows where it
            // does not exist or is a folder.
            expected.strDefaults = beside.c_str();
            expected.bUserFile = true;
        }
        int rc = RunAsUnprivileged([&] {
            SettingsFiles got = ChooseSettingsFiles(bin.c_str(), config.c_str());
            return got.strFile == expected.strFile && got.strDefaults == expected.strDefaults &&
                           got.bUserFile == expected.bUserFile
                       ? 0
                       : 1;
        });
        EXPECT_EQ(rc, 0) << row.reason;
    }

    // Without a home folder there is no user's folder: the file beside the executable stays.
    SettingsFiles noHome = ChooseSettingsFiles("/usr/bin/", "");
    EXPECT_EQ(noHome.strFile, "/usr/bin/settings.ini");
    EXPECT_EQ(noHome.strDefaults, "");
    EXPECT_FALSE(noHome.bUserFile);
}

namespace {
// Runs program with args as the unprivileged user, with environment env, in folder cwd; its
// standard output goes to outFile (in a folder that user may write). Returns the exit status.
int RunProbeUnprivileged(const std::string& program, std::vector<std::string> args,
                         std::vector<std::string> env, const std::string& outFile) {
    args.insert(args.begin(), program);
    std::vector<char*> argv, envp;
    // execve takes arrays of char pointers that end in a null pointer. These point into args and
    // env, so neither vector may change before the call.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    return RunAsUnprivileged([&] {
        // Opened by the unprivileged user, and emptied each time, so a later ReadFile sees the
        // output of the last run alone.
        int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || chdir("/") != 0)
            return 126;
        // The program gets exactly env and inherits nothing, so an XDG_CONFIG_HOME set for the
        // test run cannot leak in. A successful execve does not return; 126 and 127 therefore mean
        // a failed start and cannot be mistaken for the probe's own 0, 1 or 2.
        execve(program.c_str(), argv.data(), envp.data());
        return 127;
    });
}
} // namespace

// An installed copy run by a user with a fresh home: the settings go to that home's
// .config/folinex/ (created private), and the administrator's settings.ini beside the program is
// read first, as defaults that the user's own values override.
TEST(SettingsPath, AnInstalledProgramKeepsEachUsersSettingsInTheirConfigFolder) {
    TempDir dir;
    std::string prefix = dir / "usr", bin = prefix + "/bin", home = dir / "home";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(prefix + "/share/applications");
    ASSERT_TRUE(WriteFile(prefix + "/share/applications/folinex.desktop", ""));
    std::string probe = bin + "/folinex";
    ASSERT_TRUE(WriteFile(probe, ReadFile(SETTINGS_PROBE)));
    ASSERT_EQ(chmod(probe.c_str(), 0755), 0);
    const std::string defaults = "[Settings]\nWidth=320\nHeight=200\n";
    ASSERT_TRUE(WriteFile(bin + "/settings.ini", defaults));
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    GiveToUnprivileged(home);
    std::string out = home + "/out.txt";

    struct Row {
        std::vector<std::string> env;
        std::string file;
        const char* reason;
    } rows[] = {
        {{"HOME=" + home}, home + "/.config/folinex/settings.ini", "the default folder"},
        {{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/xdg"},
         home + "/xdg/folinex/settings.ini",
         "XDG_CONFIG_HOME"},
        {{"HOME=" + home, "XDG_CONFIG_HOME=relative/xdg"},
         home + "/.config/folinex/settings.ini",
         "a relative XDG_CONFIG_HOME is ignored"},
    };
    for (const Row& row : rows) {
        // Both possible folders go, so that each row meets a fresh home and not the value 480
        // written by the row before.
        std::filesystem::remove_all(home + "/.config");
        std::filesystem::remove_all(home + "/xdg");
        EXPECT_EQ(RunProbeUnprivileged(probe, {"read", "Height"}, row.env, out), 0) << row.reason;
        EXPECT_EQ(ReadFile(out), "200") << row.reason << ": the defaults before any write";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(row.file).parent_path()))
            << row.reason << ": reading creates nothing";
        EXPECT_EQ(RunProbeUnprivileged(probe, {"write", "Height", "480"}, row.env, out), 0)
            << row.reason;
        // The user's file receives only the key that was written. Width is not copied from the
        // defaults, so a later change to them would still reach this user.
        EXPECT_EQ(ReadFile(row.file), "[Settings]\nHeight=480\n") << row.reason;
        struct stat st {};
        ASSERT_EQ(stat(std::filesystem::path(row.file).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << row.reason << ": created private to the user";
        EXPECT_EQ(RunProbeUnprivileged(probe, {"read", "Height"}, row.env, out), 0);
        EXPECT_EQ(ReadFile(out), "480") << row.reason << ": the user's value wins";
        // Defaults are applied key by key: Height now comes from the user's file, while Width,
        // absent there, still comes from the administrator's.
        EXPECT_EQ(RunProbeUnprivileged(probe, {"read", "Width"}, row.env, out), 0);
        EXPECT_EQ(ReadFile(out), "320") << row.reason << ": the administrator's default";
        EXPECT_EQ(ReadFile(bin + "/settings.ini"), defaults) << row.reason;
        EXPECT_EQ(ListFolder(bin), (std::vector<std::string>{"folinex", "settings.ini"}))
            << row.reason;
    }
}
