// The README's recipes for large collections: GNU parallel shards a NUL-separated list of
// documents over several folinex-export runs with --mirror, or runs --shard K/N, here and on
// two hosts reached through an sshd of the test's own; the shards write the files one run
// would write, and their JSON Lines concatenate into one report.
#include "ChildProcess.h"
#include "FileTree.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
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
// input, standard output and error into files of dir, in folder cwd ("": this process's); no
// shell.
SpawnRun Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& input, const std::string& dir, const std::string& cwd = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv = ExecPointers(args), envp = ExecPointers(env);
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
    const std::map<std::string, std::string> tree = FileTree(tmp / "single");
    EXPECT_EQ(tree.size(), 12u);
    EXPECT_EQ(tree.count("in/b/c/y z-000.ppm"), 1u);
    EXPECT_EQ(FileTree(tmp / "shards"), tree);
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
    std::vector<char*> argv = ExecPointers(args);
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
        const std::map<std::string, std::string> tree = FileTree(tmp / ("single" + tag));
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

// An sshd of the test's own on two free loopback ports, one per "host", with its own
// configuration, host key and authorized key in folder; nothing of the system's ssh setup is
// read or changed (the client is given its own configuration with -F). Each host has a folder
// of its own as its HOME, with bin/ on its PATH holding the tool, as a machine with the tool
// installed would. Stopped with the object.
class CLocalSshd {
public:
    explicit CLocalSshd(const std::string& folder) : m_folder(folder) {}
    CLocalSshd(const CLocalSshd&) = delete;
    CLocalSshd& operator=(const CLocalSshd&) = delete;
    ~CLocalSshd() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_drain.joinable())
            m_drain.join();
    }

    // Makes the keys and configurations, starts sshd and waits until it listens on both ports.
    // False with the reason in error.
    bool Start(std::string& error) {
        for (const char* key : {"host_key", "client_key"}) {
            const ChildRun keygen = RunChild({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N",
                                              "", "-C", key, "-f", m_folder + "/" + key});
            if (keygen.status != 0) {
                error = "ssh-keygen: " + keygen.err;
                return false;
            }
        }
        const std::string clientKey = ReadFile(m_folder + "/client_key.pub");
        const std::string hostKey = ReadFile(m_folder + "/host_key.pub");
        if (!WriteFile(m_folder + "/authorized_keys", clientKey) ||
            !WriteFile(m_folder + "/known_hosts",
                       "host1,host2 " + hostKey.substr(0, hostKey.rfind(' ')) + "\n")) {
            error = "cannot write the keys";
            return false;
        }
        for (const char* host : {"host1", "host2"}) {
            const std::string home = m_folder + "/" + host;
            if (mkdir(home.c_str(), 0755) != 0 || mkdir((home + "/bin").c_str(), 0755) != 0 ||
                symlink(FOLINEX_EXPORT_TOOL, (home + "/bin/folinex-export").c_str()) != 0) {
                error = std::string("cannot make the folder of ") + host;
                return false;
            }
        }
        // sshd started as root separates privileges into this empty folder, which its service
        // makes at boot; made here when missing, and left (another run may be using it).
        if (geteuid() == 0 && mkdir(kPrivsepFolder, 0755) != 0 && errno != EEXIST) {
            error = std::string("cannot make ") + kPrivsepFolder + ": " + std::strerror(errno);
            return false;
        }
        // A free port may be taken by another process before sshd binds it: try again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!FreePorts() || !WriteConfigurations())
                break;
            if (Launch())
                return true;
        }
        error = "sshd did not start: " + m_log;
        return false;
    }

    // The ssh command for GNU parallel (PARALLEL_SSH): the test's own client configuration.
    std::string SshCommand() const { return "/usr/bin/ssh -F " + m_folder + "/ssh_config"; }

    // What sshd logged so far.
    std::string Log() {
        const std::lock_guard<std::mutex> lock(m_logLock);
        return m_log;
    }

private:
    static constexpr const char* kPrivsepFolder = "/run/sshd";

    bool FreePorts() {
        for (int& port : m_ports) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            const bool bOk =
                fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
            port = bOk ? ntohs(address.sin_port) : 0;
            if (fd >= 0)
                close(fd);
            if (!bOk)
                return false;
        }
        return m_ports[0] != m_ports[1];
    }

    bool WriteConfigurations() {
        const std::string& f = m_folder;
        const passwd* user = getpwuid(geteuid());
        if (!user)
            return false;
        std::string sshd = "ListenAddress 127.0.0.1:" + std::to_string(m_ports[0]) +
                           "\nListenAddress 127.0.0.1:" + std::to_string(m_ports[1]) +
                           "\nHostKey " + f + "/host_key"
                           "\nAuthorizedKeysFile " + f + "/authorized_keys"
                           "\nPidFile none"
                           // The temporary folder's parents are writable by all (sticky /tmp).
                           "\nStrictModes no"
                           "\nUsePAM no"
                           "\nPasswordAuthentication no"
                           "\nKbdInteractiveAuthentication no"
                           "\nPermitRootLogin prohibit-password"
                           "\nPermitUserRC no"
                           "\nPermitUserEnvironment no"
                           "\nPrintMotd no"
                           "\nPrintLastLog no"
                           "\nX11Forwarding no"
                           "\nAllowTcpForwarding no"
                           // GNU parallel opens one connection per job, all at once.
                           "\nMaxStartups 100"
                           "\nLogLevel INFO\n";
        std::string ssh;
        for (int k = 0; k < 2; ++k) {
            const std::string host = "host" + std::to_string(k + 1);
            sshd += "Match LocalPort " + std::to_string(m_ports[k]) + "\n  SetEnv HOME=" + f +
                    "/" + host + " PATH=" + f + "/" + host + "/bin:/usr/bin:/bin\n";
            ssh += "Host " + host + "\n  Port " + std::to_string(m_ports[k]) +
                   "\n  HostKeyAlias " + host + "\n";
        }
        ssh += std::string("Host *\n  HostName 127.0.0.1\n  User ") + user->pw_name +
               "\n  IdentityFile " + f + "/client_key"
               "\n  IdentitiesOnly yes"
               "\n  IdentityAgent none"
               "\n  UserKnownHostsFile " + f + "/known_hosts"
               "\n  GlobalKnownHostsFile /dev/null"
               "\n  StrictHostKeyChecking yes"
               "\n  UpdateHostKeys no"
               "\n  BatchMode yes"
               "\n  ControlMaster no"
               "\n  ControlPath none\n";
        return WriteFile(f + "/sshd_config", sshd) && WriteFile(f + "/ssh_config", ssh);
    }

    // Starts sshd in the foreground, logging to a pipe; true once it listens on both ports.
    bool Launch() {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        // sshd re-executes itself for each connection, by this absolute path.
        const std::string config = m_folder + "/sshd_config";
        std::vector<char*> argv{const_cast<char*>("/usr/sbin/sshd"), const_cast<char*>("-D"),
                                const_cast<char*>("-e"), const_cast<char*>("-f"),
                                const_cast<char*>(config.c_str()), nullptr};
        char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin:/usr/sbin:/sbin"), nullptr};
        pid_t pid = -1;
        const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (started != 0) {
            close(pipeFds[0]);
            m_log += "cannot run /usr/sbin/sshd\n";
            return false;
        }
        int listening = 0;
        std::string line;
        char c;
        // Read line by line until both ports are bound, or sshd gives up (its end closes the pipe).
        while (listening < 2 && read(pipeFds[0], &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            m_log += line + "\n";
            if (line.rfind("Server listening on 127.0.0.1 port ", 0) == 0)
                ++listening;
            else if (line.find("failed") != std::string::npos ||
                     line.find("Cannot bind") != std::string::npos)
                break;
            line.clear();
        }
        if (listening < 2) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            close(pipeFds[0]);
            return false;
        }
        m_pid = pid;
        // Keep reading its log, so that sshd never blocks on a full pipe.
        m_drain = std::thread([this, fd = pipeFds[0]] {
            char buffer[4096];
            ssize_t got;
            while ((got = read(fd, buffer, sizeof buffer)) > 0) {
                const std::lock_guard<std::mutex> lock(m_logLock);
                m_log.append(buffer, static_cast<size_t>(got));
            }
            close(fd);
        });
        return true;
    }

    std::string m_folder;
    int m_ports[2] = {0, 0};
    pid_t m_pid = -1;
    std::thread m_drain;
    std::mutex m_logLock;
    std::string m_log; // guarded by m_logLock once m_drain runs
};

// The hosts of a GNU parallel job log (its second column), each once.
std::set<std::string> JobLogHosts(const std::string& log) {
    std::set<std::string> hosts;
    std::istringstream in(log);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        hosts.insert(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
    return hosts;
}

// README's two recipes over several hosts run for real: GNU parallel reaches two "hosts" through
// the test's own sshd on localhost, and what they write together under the shared folders is
// exactly what one local run writes.
TEST(ParallelRecipe, OverTwoHostsThroughSsh) {
    TempDir tmp;
    for (const char* folder : {"ssh", "home", "logs", "data", "data/scans", "data/scans/a",
                               "data/scans/b", "data/scans/b/c"})
        ASSERT_EQ(mkdir((tmp / folder).c_str(), 0755), 0);
    std::string list;
    int n = 0;
    for (const char* file : {"scans/x.pdf", "scans/a/x.pdf", "scans/a/y.pdf", "scans/b/x.pdf",
                             "scans/b/c/x.pdf", "scans/b/c/y z.pdf", "scans/b/c/w.pdf",
                             "scans/b/v.pdf", "scans/b/c/u.pdf"}) {
        PdfWriter pdf;
        for (int page = 0; page <= n % 2; ++page)
            pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                           std::string(1, static_cast<char>(n * 10 + page)))});
        ++n;
        ASSERT_TRUE(pdf.WriteTo(tmp / ("data/" + std::string(file))));
        list += std::string(file) + '\0';
    }
    ASSERT_TRUE(WriteFile(tmp / "list", list));
    std::string shards;
    for (int k = 0; k < 16; ++k)
        shards += std::to_string(k) + "\n";
    ASSERT_TRUE(WriteFile(tmp / "shards", shards));

    CLocalSshd sshd(tmp / "ssh");
    std::string error;
    ASSERT_TRUE(sshd.Start(error)) << error;
    const std::vector<std::string> env{"HOME=" + tmp / "home", "PATH=/usr/bin:/bin", "LC_ALL=C",
                                       "PARALLEL_SSH=" + sshd.SshCommand()};
    const std::string data = tmp / "data";
    const struct {
        const char* name;
        std::vector<std::string> recipe; // README's command, with its folders here
        const char* input;               // its standard input
        std::vector<std::string> single; // the one local run it must equal
    } rows[] = {
        {"a NUL-separated list with --mirror, in /data on each host",
         {"parallel", "-0", "-X", "--will-cite", "--jobs", "8", "--sshlogin", "8/host1,8/host2",
          "--workdir", data, "folinex-export", "-j", "1", "--mirror", "--json", "-o",
          tmp / "out0"},
         "list",
         {FOLINEX_EXPORT_TOOL, "--files-from", "-", "-0", "--mirror", "--json", "-o",
          tmp / "single0"}},
        {"16 shards over two hosts",
         {"parallel", "--will-cite", "--sshlogin", "8/host1,8/host2", "folinex-export", "-r",
          "--json", "-o", tmp / "out1", "--shard", "{}/16", data + "/scans"},
         "shards",
         {FOLINEX_EXPORT_TOOL, "-r", "--json", "-o", tmp / "single1", data + "/scans"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tag = std::to_string(&row - rows);
        // The job log tells on which host each job ran; nothing else is added to the recipe.
        std::vector<std::string> recipe = row.recipe;
        recipe.insert(recipe.begin() + 1, {"--joblog", tmp / ("logs/jobs" + tag)});
        const SpawnRun run = Spawn(recipe, env, tmp / row.input, tmp / "logs", data);
        ASSERT_EQ(run.status, 0) << run.err << sshd.Log();
        EXPECT_EQ(JobLogHosts(ReadFile(tmp / ("logs/jobs" + tag))),
                  (std::set<std::string>{"host1", "host2"}))
            << ReadFile(tmp / ("logs/jobs" + tag));
        const SpawnRun single = Spawn(row.single, env, tmp / row.input, tmp / "logs", data);
        ASSERT_EQ(single.status, 0) << single.err;
        const std::map<std::string, std::string> tree = FileTree(tmp / ("single" + tag));
        EXPECT_EQ(tree.size(), 13u);
        EXPECT_EQ(FileTree(tmp / ("out" + tag)), tree);
        const ChildRun diff =
            RunChild({"/usr/bin/diff", "-r", tmp / ("single" + tag), tmp / ("out" + tag)});
        EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
        EXPECT_EQ(ReportLines(run.out, "out" + tag), ReportLines(single.out, "single" + tag));
    }
}

} // namespace
