// Where the program finds its README and whether it runs installed, on small folder trees.
#include "InstallLayout.h"

#include "TempDir.h"
#include "Unprivileged.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Creates path's missing folders and the file path itself with content.
void Put(const std::string& path, const std::string& content = "text") {
    // Folders that already exist are no error, so several files can be put into one tree.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A fatal failure leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_TRUE(WriteFile(path, content)) << path;
}
} // namespace

TEST(InstallLayout, ExecutableFolderIsTheRunningProgramsFolder) {
    char exe[PATH_MAX] = {0};
    // readlink writes no terminator and returns -1 on failure. The zeroed array and the one byte
    // held back keep exe a valid string.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string expected = std::filesystem::path(exe).parent_path().string() + "/";
    EXPECT_EQ(ExecutableFolder(), expected.c_str());
}

// Each row builds a tree of its own and asks with the executable's folder.
TEST(InstallLayout, FindsTheReadmeBesideTheExecutableOrInTheInstalledDocumentation) {
    struct Row {
        std::vector<std::string> files; // created under the tree, relative to its root
        std::vector<std::string> folders;
        const char* exeFolder; // relative to the root, ending in '/'
        const char* expected;  // relative to the root; "" when none is found
        const char* reason;
    } rows[] = {
        {{"build/app/README.md"}, {}, "build/app/", "build/app/README.md", "a build folder"},
        {{"usr/share/doc/folinex/README.md"},
         {"usr/bin"},
         "usr/bin/",
         "usr/share/doc/folinex/README.md",
         "installed: no '..' left in the path"},
        {{"usr/bin/README.md", "usr/share/doc/folinex/README.md"},
         {},
         "usr/bin/",
         "usr/bin/README.md",
         "the copy beside the executable comes first"},
        {{}, {"usr/bin"}, "usr/bin/", "", "none: the link gets nothing to point at"},
        {{"usr/share/doc/folinex/README.md"},
         {"usr/bin/README.md"},
         "usr/bin/",
         "usr/share/doc/folinex/README.md",
         "a folder named README.md is no README"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        for (const std::string& file : row.files)
            Put(dir / file);
        // Also makes the folder that bears the README's name in the last row, which the search
        // must pass over.
        for (const std::string& folder : row.folders)
            std::filesystem::create_directories(dir / folder);
        // Needed where no file of the row lies in it, so that the executable's folder really
        // exists.
        std::filesystem::create_directories(dir / row.exeFolder);
        // An empty expectation stays empty; joined to dir it would name the tree's root instead of
        // "nothing found".
        std::string expected = *row.expected ? dir / row.expected : "";
        EXPECT_EQ(FindReadme((dir / row.exeFolder).c_str()), expected.c_str()) << row.reason;
    }
    EXPECT_EQ(FindReadme(""), "") << "an unknown executable folder";
}

TEST(InstallLayout, TheReadmeIsFoundThroughLinksAndSkippedWhenUnreadable) {
    TempDir dir;
    Put(dir / "real/share/doc/folinex/README.md");
    std::filesystem::create_directories(dir / "real/bin");
    // link leads to real, so the query below goes through link/bin while the answer must begin
    // with real.
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(FindReadme((dir / "link/bin/").c_str()),
              (dir / "real/share/doc/folinex/README.md").c_str())
        << "the path is resolved, so the URL names the file itself";

    // An unreadable README beside the executable gives way to the installed one.
    Put(dir / "real/bin/README.md");
    // With no permission bits the file exists but cannot be opened by an ordinary user. Root would
    // read it all the same, hence the unprivileged run below.
    chmod((dir / "real/bin/README.md").c_str(), 0);
    std::string expected = dir / "real/share/doc/folinex/README.md";
    // Passes the outcome back as a number: 0 when the installed README was found, 1 for anything
    // else.
    int rc = RunAsUnprivileged(
        [&] { return FindReadme((dir / "real/bin/").c_str()) == expected.c_str() ? 0 : 1; });
    EXPECT_EQ(rc, 0);
}

// The entry belongs in share/applications beside the executable's own folder: usr/bin/ leads to
// usr/share/applications. In the last row build/app/ would need build/share, but the entry lies
// one level higher.
TEST(InstallLayout, AnInstalledExecutableHasItsDesktopEntryUnderItsPrefix) {
    struct Row {
        const char* file;
        const char* exeFolder;
        bool installed;
        const char* reason;
    } rows[] = {
        {"usr/share/applications/folinex.desktop", "usr/bin/", true, "installed"},
        {nullptr, "usr/bin/", false, "no desktop entry: a portable copy"},
        {"usr/share/applications/other.desktop", "usr/bin/", false, "another program's entry"},
        {"share/applications/folinex.desktop", "build/app/", false, "not under the prefix"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        // A null file means a tree with nothing but the executable's folder.
        if (row.file)
            Put(dir / row.file);
        std::filesystem::create_directories(dir / row.exeFolder);
        EXPECT_EQ(IsInstalledExecutableFolder((dir / row.exeFolder).c_str()), row.installed)
            << row.reason;
    }
    EXPECT_FALSE(IsInstalledExecutableFolder(""));
}

// The lookup takes two places in order, the executable's own folder and then tools beside it: from
// build/app/ that is build/tools/.
TEST(InstallLayout, FindsTheExportProgramBesideTheDialogOrInTheBuildFolder) {
    struct Row {
        std::vector<std::string> programs; // executable files, relative to the tree's root
        std::vector<std::string> plain;    // files that are not executable
        const char* exeFolder;
        const char* expected; // "" when none is found
        const char* reason;
    } rows[] = {
        {{"usr/bin/folinex-export"}, {}, "usr/bin/", "usr/bin/folinex-export", "installed"},
        {{"build/tools/folinex-export"}, {}, "build/app/", "build/tools/folinex-export",
         "the build folder"},
        {{"b/app/folinex-export", "b/tools/folinex-export"}, {}, "b/app/", "b/app/folinex-export",
         "the one beside the dialog first"},
        {{}, {"c/bin/folinex-export"}, "c/bin/", "", "a file that cannot be run is none"},
        {{}, {}, "d/bin/", "", "none at all"},
    };
    for (const Row& row : rows) {
        TempDir tmp;
        for (const std::string& file : row.programs) {
            Put(tmp / file, "#!/bin/sh\n");
            // Sets the execute bits that tell a program from the files in plain, which are written
            // without this step.
            ASSERT_EQ(chmod((tmp / file).c_str(), 0755), 0);
        }
        for (const std::string& file : row.plain)
            Put(tmp / file);
        std::filesystem::create_directories(tmp / row.exeFolder);
        char root[PATH_MAX];
        // The expected path starts from the resolved root, so the comparison holds even if the
        // temporary folder is itself reached through a link. PATH_MAX is the room realpath
        // requires.
        ASSERT_TRUE(realpath(tmp.path().c_str(), root));
        const std::string expected =
            *row.expected ? std::string(root) + "/" + row.expected : std::string();
        EXPECT_EQ(FindExportProgram((tmp / row.exeFolder).c_str()), expected.c_str())
            << row.reason;
    }
    // An unknown executable folder finds nothing, rather than searching from the current directory
    // or the root.
    EXPECT_EQ(FindExportProgram(""), "");
}
