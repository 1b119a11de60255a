// The README's recipe for large collections: GNU parallel shards a NUL-separated list of
// documents over several folinex-export runs with --mirror; the shards write the files one run
// would write, and their JSON Lines concatenate into one report.
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct SpawnRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs program (searched in PATH) with args and environment env, standard input from the file
// input, standard output and error into files of dir; no shell.
SpawnRun Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& input, const std::string& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    SpawnRun run;
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFile(dir + "/stdout");
    run.err = ReadFile(dir + "/stderr");
    return run;
}

std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string().substr(folder.size() + 1)] = ReadFile(entry.path());
    return files;
}

// The report's document lines with the output folder's name replaced and the times left out,
// sorted (shards end in any order); each run's summary line is skipped.
std::vector<std::string> ReportLines(const std::string& text, const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        nlohmann::ordered_json report = nlohmann::ordered_json::parse(line);
        if (report.contains("summary"))
            continue;
        EXPECT_EQ(report["status"], "done") << line;
        report.erase("elapsed");
        line = report.dump();
        for (size_t at; (at = line.find(out)) != std::string::npos;)
            line.replace(at, out.size(), "OUT");
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(ParallelRecipe, ShardsWriteWhatOneRunWrites) {
    TempDir tmp;
    std::string list;
    for (const char* folder : {"in", "in/a", "in/b", "in/b/c", "home"})
        ASSERT_EQ(mkdir((tmp / folder).c_str(), 0755), 0);
    int n = 0;
    // The same titles in several folders: --mirror keeps them apart across shards.
    for (const char* file : {"in/x.pdf", "in/a/x.pdf", "in/a/y.pdf", "in/b/x.pdf", "in/b/c/x.pdf",
                             "in/b/c/y z.pdf", "in/b/c/w.pdf", "in/b/v.pdf"}) {
        PdfWriter pdf;
        for (int page = 0; page <= n % 2; ++page)
            pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                           std::string(1, static_cast<char>(n * 10 + page)))});
        ++n;
        ASSERT_TRUE(pdf.WriteTo(tmp / file));
        list += std::string(file) + '\0'; // as `find in -name '*.pdf' -print0` gives them
    }
    ASSERT_TRUE(WriteFile(tmp / "list", list));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    // parallel keeps its state under HOME; --will-cite: no notice, no terminal needed.
    const std::vector<std::string> env{"HOME=" + tmp / "home", "PATH=/usr/bin:/bin", "LC_ALL=C"};
    SpawnRun shards = Spawn({"parallel", "-0", "-X", "--will-cite", "--jobs", "3",
                             FOLINEX_EXPORT_TOOL, "--mirror", "--json", "-j", "1", "-o", "shards"},
                            env, tmp / "list", tmp / "home");
    SpawnRun single = Spawn(
        {FOLINEX_EXPORT_TOOL, "--files-from", "-", "-0", "--mirror", "--json", "-o", "single"}, env,
        tmp / "list", tmp / "home");
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_EQ(shards.status, 0) << shards.err;
    ASSERT_EQ(single.status, 0) << single.err;
    const std::map<std::string, std::string> tree = Tree(tmp / "single");
    EXPECT_EQ(tree.size(), 12u);
    EXPECT_EQ(tree.count("in/b/c/y z-000.ppm"), 1u);
    EXPECT_EQ(Tree(tmp / "shards"), tree);
    EXPECT_EQ(ReportLines(shards.out, "shards"), ReportLines(single.out, "single"));
}

} // namespace
