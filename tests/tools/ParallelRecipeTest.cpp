// The README's recipe for large collections: GNU parallel shards a NUL-separated list of
// documents over several folinex-export runs with --mirror; the shards write the files one run
// would write, and their JSON Lines concatenate into one report.
#include "ChildProcess.h"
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
std::vector<std::string> ReportLines(const std::string& text, const std::string& out,
                                     bool bAllDone = true) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        nlohmann::ordered_json report = nlohmann::ordered_json::parse(line);
        if (report.contains("summary"))
            continue;
        if (bAllDone) {
            EXPECT_EQ(report["status"], "done") << line;
        }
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

// "-" reads one PDF from standard input: exported under --title (default "stdin"), reported as
// "-", beside other inputs; nothing of it stays in the temporary folder.
TEST(StandardInput, OneDocumentUnderItsTitle) {
    TempDir tmp;
    PdfWriter pdf;
    pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8", "x")});
    ASSERT_TRUE(pdf.WriteTo(tmp / "in.pdf"));
    ASSERT_TRUE(pdf.WriteTo(tmp / "other.pdf"));
    ASSERT_EQ(mkdir((tmp / "tmp").c_str(), 0700), 0);
    const std::vector<std::string> env{"TMPDIR=" + tmp / "tmp", "PATH=/usr/bin:/bin"};
    const struct {
        std::vector<std::string> options;
        const char* file;
        const char* reason;
    } rows[] = {
        {{}, "stdin-000.ppm", "the default title"},
        {{"--title", "scan 7"}, "scan 7-000.ppm", "a title given"},
        {{"--title", "-x"}, "document-000.ppm", "the rules for titles hold (no leading dash)"},
    };
    for (const auto& row : rows) {
        const std::string out = tmp / ("out" + std::to_string(&row - rows));
        std::vector<std::string> args{FOLINEX_EXPORT_TOOL, "--json", "-o", out};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.insert(args.end(), {"-", tmp / "other.pdf"});
        const SpawnRun run = Spawn(args, env, tmp / "in.pdf", tmp.path());
        EXPECT_EQ(run.status, 0) << row.reason << run.err;
        EXPECT_EQ(ReadFile(out + "/" + row.file), ReadFile(out + "/other-000.ppm")) << row.reason;
        const nlohmann::json report = nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
        EXPECT_EQ(report["input"], "-") << row.reason;
        EXPECT_EQ(run.err.rfind("Done: - -> " + out + "/", 0), 0u) << run.err;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "tmp"),
                                std::filesystem::directory_iterator()),
                  0)
            << "the copy is removed";
    }
}

// Starts program with args in folder dir, standard output and error into files of dir/name;
// returns its process id (waited for by the caller).
pid_t Start(const std::vector<std::string>& args, const std::string& dir, const std::string& name) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/" + name + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/" + name + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --shard K/N: N runs over the same command line, started together, write exactly the files of
// one run and together its report lines, whatever titles collide and whatever the layout.
TEST(ParallelRecipe, ShardRunsTogetherWriteWhatOneRunWrites) {
    TempDir tmp;
    for (const char* folder : {"in", "in/a", "in/b", "in/b/c", "logs"})
        ASSERT_EQ(mkdir((tmp / folder).c_str(), 0755), 0);
    int n = 0;
    // Titles that collide in one output folder: "x", "x (2)", ... are decided over the whole
    // list, never by the share a run has.
    for (const char* file : {"in/x.pdf", "in/a/x.pdf", "in/a/y.pdf", "in/b/x.pdf", "in/b/c/x.pdf",
                             "in/b/c/y.pdf", "in/b/c/w.pdf", "in/b/v.pdf", "in/b/c/x.PDF"}) {
        PdfWriter pdf;
        for (int page = 0; page <= n % 2; ++page)
            pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                           std::string(1, static_cast<char>(n * 10 + page)))});
        ++n;
        ASSERT_TRUE(pdf.WriteTo(tmp / file));
    }
    ASSERT_TRUE(WriteFile(tmp / "in/b/c/broken.pdf", "%PDF-1.4 broken"));
    for (const bool bSubFolders : {false, true}) {
        SCOPED_TRACE(bSubFolders ? "--subfolders" : "one folder");
        const std::string tag = bSubFolders ? "s" : "f";
        std::vector<std::string> args{FOLINEX_EXPORT_TOOL, "--quiet", "--json", "-r", "-j", "2",
                                      tmp / "in"};
        if (bSubFolders)
            args.push_back("--subfolders");
        std::vector<std::string> single = args;
        single.insert(single.end(), {"-o", tmp / ("single" + tag)});
        const pid_t one = Start(single, tmp / "logs", "single" + tag);
        constexpr int kShards = 4;
        std::vector<pid_t> shards;
        for (int k = 0; k < kShards; ++k) {
            std::vector<std::string> shard = args;
            shard.insert(shard.end(), {"-o", tmp / ("shards" + tag), "--shard",
                                       std::to_string(k) + "/" + std::to_string(kShards)});
            shards.push_back(Start(shard, tmp / "logs", tag + std::to_string(k)));
        }
        EXPECT_EQ(Wait(one), 1) << "the broken document fails";
        std::string shardReports;
        for (int k = 0; k < kShards; ++k) {
            const int status = Wait(shards[k]);
            EXPECT_TRUE(status == 0 || status == 1) << status;
            shardReports += ReadFile(tmp / ("logs/" + tag + std::to_string(k) + ".out"));
        }
        const std::map<std::string, std::string> tree = Tree(tmp / ("single" + tag));
        EXPECT_EQ(tree.size(), 13u);
        EXPECT_EQ(tree.count(bSubFolders ? "x (5)/x (5)-000.ppm" : "x (5)-000.ppm"), 1u);
        const ChildRun diff =
            RunChild({"/usr/bin/diff", "-r", tmp / ("single" + tag), tmp / ("shards" + tag)});
        EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
        EXPECT_EQ(ReportLines(shardReports, "shards" + tag, false),
                  ReportLines(ReadFile(tmp / ("logs/single" + tag + ".out")), "single" + tag,
                              false));
    }
}

} // namespace
