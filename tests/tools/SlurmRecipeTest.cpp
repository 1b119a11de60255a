// The Slurm recipe of docs/cli.md run on a real one-node Slurm cluster that the test starts
// itself: munged with a key of its own, slurmctld and slurmd on loopback ports of its own, state
// in a temporary folder, no systemd. A job array of shares (one cancelled before it runs, one
// whose export process is killed part way), the merge job that names what is missing, the
// documented re-run of those shares with --resume, and the merge again: the files and the merged
// report are those of one run.
#include "ChildProcess.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long the test waits for a state before it gives up; it polls, so a quick machine passes
// quickly and a loaded one passes too.
constexpr auto kPatience = std::chrono::seconds(300);
constexpr auto kPoll = std::chrono::milliseconds(200);

// Polls done until it holds or kPatience has passed.
bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// Starts a daemon in the foreground with standard output and error into log; its process id.
// The daemon gets SIGTERM when this process ends, so that a test killed by its time limit leaves
// no cluster running.
pid_t StartDaemon(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& log) {
    std::vector<char*> argv = ExecPointers(args), envp = ExecPointers(env);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
            prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

bool Alive(pid_t pid) {
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

// A free TCP port on the loopback address (a port picked by the kernel, so no fixed number that
// another service may hold).
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bOk = fd >= 0 &&
                     bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0)
        close(fd);
    return bOk ? ntohs(address.sin_port) : 0;
}

// The short host name, as `hostname -s` gives it: the node's name.
std::string ShortHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    const std::string host = name;
    return host.substr(0, host.find('.'));
}

// A one-node Slurm cluster of the test's own in folder: munged (its own key and socket),
// slurmctld and slurmd (the node named as the host), proctrack/linuxproc, accounting off, all
// state and logs in folder. The client commands reach it through SLURM_CONF alone, so nothing
// of a system configuration is read or changed. Its jobs are cancelled and its daemons stopped
// by their process ids with the object.
class CLocalSlurm {
public:
    explicit CLocalSlurm(const std::string& folder) : m_folder(folder) {}
    CLocalSlurm(const CLocalSlurm&) = delete;
    CLocalSlurm& operator=(const CLocalSlurm&) = delete;
    ~CLocalSlurm() {
        if (m_pids[kCtld] > 0 && Alive(m_pids[kCtld])) {
            // Jobs first, so that no step outlives its slurmd.
            const passwd* user = getpwuid(geteuid());
            Run({"/usr/bin/scancel", "--user", user ? user->pw_name : "root"});
            WaitFor([this] {
                const ChildRun queue = Run({"/usr/bin/squeue", "--noheader"});
                return queue.status != 0 || queue.out.empty();
            });
        }
        for (int k = kDaemons - 1; k >= 0; --k)
            Stop(k);
    }

    // Writes the key and configuration, starts the daemons and waits until the node is idle.
    // False with the reason (and the daemons' logs) in error.
    bool Start(const std::string& toolFolder, std::string& error) {
        const std::string& f = m_folder;
        // munged wants its socket's folder searchable by all and the key private.
        for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"munge", 0755},
                                         {"key", 0700},
                                         {"ctld", 0700},
                                         {"spool", 0755},
                                         {"log", 0755}}) {
            if (mkdir((f + "/" + name).c_str(), mode) != 0 ||
                chmod((f + "/" + name).c_str(), mode) != 0) {
                error = std::string("cannot make ") + name + ": " + std::strerror(errno);
                return false;
            }
        }
        // The folder itself must be searchable for the socket below it.
        chmod(f.c_str(), 0755);
        std::string key;
        {
            const int random = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
            key.assign(1024, '\0');
            if (random < 0 ||
                read(random, &key[0], key.size()) != static_cast<ssize_t>(key.size())) {
                error = "cannot read /dev/urandom";
                if (random >= 0)
                    close(random);
                return false;
            }
            close(random);
        }
        const std::string keyFile = f + "/key/munge.key";
        if (!WriteFile(keyFile, key) || chmod(keyFile.c_str(), 0400) != 0) {
            error = "cannot write the munge key";
            return false;
        }
        const std::string socket = f + "/munge/munge.socket";
        m_pids[kMunge] = StartDaemon({"/usr/sbin/munged", "--foreground", "--key-file=" + keyFile,
                                      "--socket=" + socket, "--pid-file=" + f + "/munge/munged.pid",
                                      "--log-file=" + f + "/log/munged.log",
                                      "--seed-file=" + f + "/key/munged.seed", "--num-threads=2"},
                                     {"PATH=/usr/bin:/bin"}, f + "/log/munged.out");
        if (!WaitFor([&] { return access(socket.c_str(), F_OK) == 0 || !Alive(m_pids[kMunge]); }) ||
            !Alive(m_pids[kMunge])) {
            error = "munged did not start: " + ReadFile(f + "/log/munged.out") +
                    ReadFile(f + "/log/munged.log");
            return false;
        }
        // A port picked free may be taken before the daemon binds it: then try new ones.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (StartControllerAndNode(socket, toolFolder, error))
                return true;
            const bool bEnded = !Alive(m_pids[kCtld]) || !Alive(m_pids[kSlurmd]);
            for (const int k : {kSlurmd, kCtld})
                Stop(k);
            if (!bEnded)
                return false;
        }
        return false;
    }

    // Runs a client command of this cluster.
    ChildRun Run(const std::vector<std::string>& args, const std::string& cwd = "") const {
        return RunChild(args, cwd, &m_env);
    }

    // The states and exit codes of a job's tasks ("JobState=COMPLETED ExitCode=1:0"), by task
    // index (-1 for a job that is no array).
    std::map<int, std::pair<std::string, std::string>> Tasks(const std::string& job) const {
        std::map<int, std::pair<std::string, std::string>> tasks;
        const ChildRun show = Run({"/usr/bin/scontrol", "--oneliner", "show", "job", job});
        for (const std::string& line : Lines(show.out)) {
            const auto field = [&line](const std::string& name) {
                const size_t at = line.find(" " + name + "=");
                if (at == std::string::npos)
                    return std::string();
                const size_t start = at + name.size() + 2;
                return line.substr(start, line.find(' ', start) - start);
            };
            const std::string task = field("ArrayTaskId");
            tasks[task.empty() || task.find_first_not_of("0123456789") != std::string::npos
                      ? -1
                      : std::stoi(task)] = {field("JobState"), field("ExitCode")};
        }
        return tasks;
    }

    // Waits until every task of job has ended; false when that does not come.
    bool WaitForEnd(const std::string& job) const {
        return WaitFor([&] {
            const auto tasks = Tasks(job);
            return !tasks.empty() && std::all_of(tasks.begin(), tasks.end(), [](const auto& task) {
                const std::string& state = task.second.first;
                return state != "PENDING" && state != "RUNNING" && state != "CONFIGURING" &&
                       state != "COMPLETING" && state != "SUSPENDED";
            });
        });
    }

    std::string Logs() const {
        std::string logs;
        for (const char* name :
             {"munged.log", "slurmctld.out", "slurmctld.log", "slurmd.out", "slurmd.log"})
            logs += std::string("\n--- ") + name + "\n" + ReadFile(m_folder + "/log/" + name);
        return logs;
    }

private:
    // Writes slurm.conf on two free ports and starts slurmctld and slurmd; true once the node
    // is idle.
    bool StartControllerAndNode(const std::string& socket, const std::string& toolFolder,
                                std::string& error) {
        const std::string& f = m_folder;
        const std::string host = ShortHostName();
        const int ctldPort = FreePort(), slurmdPort = FreePort();
        if (ctldPort == 0 || slurmdPort == 0 || ctldPort == slurmdPort) {
            error = "no free ports";
            return false;
        }
        const std::string conf =
            "ClusterName=folinextest\n"
            "SlurmctldHost=" +
            host +
            "(127.0.0.1)\n"
            "SlurmctldPort=" +
            std::to_string(ctldPort) +
            "\n"
            "SlurmdPort=" +
            std::to_string(slurmdPort) +
            "\n"
            "AuthType=auth/munge\n"
            "CredType=cred/munge\n"
            "AuthInfo=socket=" +
            socket +
            "\n"
            "SlurmUser=root\n"
            "SlurmdUser=root\n"
            "StateSaveLocation=" +
            f +
            "/ctld\n"
            "SlurmdSpoolDir=" +
            f +
            "/spool\n"
            "SlurmctldPidFile=" +
            f +
            "/ctld/slurmctld.pid\n"
            "SlurmdPidFile=" +
            f +
            "/spool/slurmd.pid\n"
            "SlurmctldLogFile=" +
            f +
            "/log/slurmctld.log\n"
            "SlurmdLogFile=" +
            f +
            "/log/slurmd.log\n"
            "ProctrackType=proctrack/linuxproc\n"
            "TaskPlugin=task/none\n"
            "JobAcctGatherType=jobacct_gather/none\n"
            "AccountingStorageType=accounting_storage/none\n"
            "JobCompType=jobcomp/none\n"
            "MpiDefault=none\n"
            "SchedulerType=sched/builtin\n"
            "SelectType=select/cons_tres\n"
            "SelectTypeParameters=CR_CPU\n"
            "ReturnToService=2\n"
            // Four CPUs whatever the machine has, so that two shares of two CPUs run at once.
            "SlurmdParameters=config_overrides\n"
            // Finished jobs stay visible to scontrol for the whole test.
            "MinJobAge=3600\n"
            "KillWait=5\n"
            "MailProg=/bin/true\n"
            "NodeName=" +
            host +
            " NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN\n"
            "PartitionName=test Nodes=" +
            host + " Default=YES MaxTime=INFINITE State=UP\n";
        m_conf = f + "/slurm.conf";
        if (!WriteFile(m_conf, conf)) {
            error = "cannot write slurm.conf";
            return false;
        }
        m_env = {"SLURM_CONF=" + m_conf, "PATH=" + toolFolder + ":/usr/bin:/bin:/usr/sbin:/sbin",
                 "HOME=" + f, "LC_ALL=C"};
        m_pids[kCtld] = StartDaemon({"/usr/sbin/slurmctld", "-D", "-i", "-f", m_conf}, m_env,
                                    f + "/log/slurmctld.out");
        m_pids[kSlurmd] =
            StartDaemon({"/usr/sbin/slurmd", "-D", "-f", m_conf}, m_env, f + "/log/slurmd.out");
        const bool bIdle = WaitFor([this] {
            if (!Alive(m_pids[kCtld]) || !Alive(m_pids[kSlurmd]))
                return true;
            const ChildRun state = Run({"/usr/bin/sinfo", "--noheader", "--format=%T"});
            return state.status == 0 && state.out == "idle\n";
        });
        if (!bIdle || !Alive(m_pids[kCtld]) || !Alive(m_pids[kSlurmd])) {
            error = "the node did not become idle: " + Logs();
            return false;
        }
        return true;
    }

    // Stops daemon k by its process id (SIGKILL when SIGTERM does not end it).
    void Stop(int k) {
        if (m_pids[k] <= 0 || !Alive(m_pids[k])) {
            m_pids[k] = -1;
            return;
        }
        kill(m_pids[k], SIGTERM);
        if (!WaitFor([pid = m_pids[k]] { return !Alive(pid); })) {
            kill(m_pids[k], SIGKILL);
            waitpid(m_pids[k], nullptr, 0);
        }
        m_pids[k] = -1;
    }

    enum { kMunge, kCtld, kSlurmd, kDaemons };
    std::string m_folder;
    std::string m_conf;
    std::vector<std::string> m_env;
    pid_t m_pids[kDaemons] = {-1, -1, -1};
};

// The export process of task task of array job job: the process running the tool with that
// task's Slurm variables whose parent is not the tool (the coordinator, not one of its workers);
// -1 when there is none.
pid_t CoordinatorOf(const std::string& job, int task, const std::string& tool) {
    const auto exe = [](const std::string& pid) {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + pid + "/exe", error).string();
    };
    for (const std::string& pid : ListFolder("/proc")) {
        if (pid.find_first_not_of("0123456789") != std::string::npos || exe(pid) != tool)
            continue;
        std::string environ = ReadFile("/proc/" + pid + "/environ");
        environ.insert(environ.begin(), '\0');
        if (environ.find(std::string("\0SLURM_ARRAY_JOB_ID=", 20) + job + '\0') ==
                std::string::npos ||
            environ.find(std::string("\0SLURM_ARRAY_TASK_ID=", 21) + std::to_string(task) + '\0') ==
                std::string::npos)
            continue;
        const std::string stat = ReadFile("/proc/" + pid + "/stat");
        const size_t close = stat.rfind(')');
        std::istringstream fields(close == std::string::npos ? "" : stat.substr(close + 2));
        std::string state, parent;
        fields >> state >> parent;
        if (exe(parent) != tool)
            return static_cast<pid_t>(std::stol(pid));
    }
    return -1;
}

// The report's lines with times set to 0, "resumed" and the summary's shard record left out,
// and the output folder's name replaced: what must equal one run's report.
std::vector<std::string> Comparable(const std::string& report, const std::string& out) {
    std::vector<std::string> lines;
    for (std::string line : Lines(report)) {
        nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(line);
        nlohmann::ordered_json& object = parsed.contains("summary") ? parsed["summary"] : parsed;
        object["elapsed"] = 0;
        object.erase("resumed");
        object.erase("shard");
        line = parsed.dump();
        for (size_t at; (at = line.find(out)) != std::string::npos;)
            line.replace(at, out.size(), "OUT");
        lines.push_back(line);
    }
    return lines;
}

size_t CompleteLines(const std::string& path) {
    const std::string text = ReadFile(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SlurmRecipe, ArrayWithACancelledAndAKilledShareResumesAndMergesToOneRun) {
    TempDir tmp;
    for (const char* folder : {"slurm", "bin", "data", "data/scans", "reports", "logs"})
        ASSERT_EQ(mkdir((tmp / folder).c_str(), 0755), 0);
    // 4 folders of 60 one-image documents and one that is no PDF: each share prints some 8 KB of
    // status lines, more than the pipe below holds.
    constexpr int kFolders = 4, kPerFolder = 60;
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string name = tmp / ("data/scans/folder-" + std::to_string(folder));
        ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        for (int n = 0; n < kPerFolder; ++n) {
            PdfWriter pdf;
            pdf.AddImagePage({pdf.AddImage(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                           std::string(1, static_cast<char>(folder * 60 + n)))});
            char title[32];
            std::snprintf(title, sizeof title, "/scan-%d-%03d.pdf", folder, n);
            ASSERT_TRUE(pdf.WriteTo(name + title));
        }
    }
    ASSERT_TRUE(WriteFile(tmp / "data/scans/folder-3/zz-not-a-pdf.pdf", "%PDF-1.4 cut short"));
    const std::string tool = std::filesystem::canonical(FOLINEX_EXPORT_TOOL).string();
    ASSERT_EQ(symlink(tool.c_str(), (tmp / "bin/folinex-export").c_str()), 0);

    // munged refuses key, seed and socket folders below a folder that others may write to.
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    CLocalSlurm slurm(tmp / "slurm");
    std::string error;
    ASSERT_TRUE(slurm.Start(tmp / "bin", error)) << error;

    // docs/cli.md's share script, with its folders here and N = 4.
    const std::string reports = tmp / "reports";
    ASSERT_TRUE(
        WriteFile(tmp / "shard.sh", "#!/bin/sh\n"
                                    "#SBATCH --array=0-3\n"
                                    "#SBATCH --cpus-per-task=2\n"
                                    "#SBATCH --output=" +
                                        reports +
                                        "/slurm-%A_%a.out\n"
                                        "r=" +
                                        reports +
                                        "/report-$SLURM_ARRAY_TASK_ID.jsonl\n"
                                        "exec folinex-export -r -j \"$SLURM_CPUS_PER_TASK\" -o " +
                                        tmp / "out" +
                                        " --shard auto/4 \\\n"
                                        "    --resume \"$r\" --report \"$r\" " +
                                        tmp / "data/scans" + "\n"));
    const std::string merge = "folinex-export --merge " + reports + "/report-*.jsonl --report " +
                              reports + "/merged.jsonl";

    // Share 2's standard error is a pipe that the test does not read, made as small as a pipe can
    // be: its export process stops on a full pipe part way through its documents, and is killed
    // there.
    const std::string stuck = tmp / "logs/err-2";
    ASSERT_EQ(mkfifo(stuck.c_str(), 0600), 0);
    int stuckReader = open(stuck.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(stuckReader, 0);
    ASSERT_EQ(fcntl(stuckReader, F_SETPIPE_SZ, 4096), 4096);
    struct ReaderCloser {
        int& fd;
        ~ReaderCloser() {
            if (fd >= 0)
                close(fd);
        }
    } closer{stuckReader};

    // The array, held until share 1 is cancelled (so it never runs), then the merge job after
    // it, whatever its tasks' exit statuses.
    ChildRun submit = slurm.Run({"/usr/bin/sbatch", "--parsable", "--hold",
                                 "--error=" + tmp / "logs/err-%a", tmp / "shard.sh"},
                                tmp.path());
    ASSERT_EQ(submit.status, 0) << submit.err << slurm.Logs();
    const std::string array = submit.out.substr(0, submit.out.find_first_of(";\n"));
    ChildRun step = slurm.Run({"/usr/bin/scancel", array + "_1"});
    ASSERT_EQ(step.status, 0) << step.err;
    step = slurm.Run({"/usr/bin/scontrol", "release", array});
    ASSERT_EQ(step.status, 0) << step.err;
    submit = slurm.Run({"/usr/bin/sbatch", "--parsable", "--dependency=afterany:" + array,
                        "--output=" + tmp / "logs/merge-1.out",
                        "--error=" + tmp / "logs/merge-1.err", "--wrap", merge},
                       tmp.path());
    ASSERT_EQ(submit.status, 0) << submit.err;
    const std::string firstMerge = submit.out.substr(0, submit.out.find_first_of(";\n"));

    // Share 2 has written part of its report, then its export process is killed.
    const std::string partial = reports + "/report-2.jsonl.part";
    pid_t coordinator = -1;
    ASSERT_TRUE(WaitFor([&] {
        coordinator = CoordinatorOf(array, 2, tool);
        return coordinator > 0 && CompleteLines(partial) >= 1;
    })) << slurm.Logs();
    ASSERT_EQ(kill(coordinator, SIGKILL), 0);
    close(stuckReader);
    stuckReader = -1;

    ASSERT_TRUE(slurm.WaitForEnd(array)) << slurm.Logs();
    ASSERT_TRUE(slurm.WaitForEnd(firstMerge)) << slurm.Logs();
    // A task cancelled while pending leaves the array without a record of its own.
    const auto tasks = slurm.Tasks(array);
    std::string states;
    for (const auto& [task, state] : tasks)
        states += std::to_string(task) + ": " + state.first + " " + state.second + "\n";
    EXPECT_TRUE(!tasks.count(1) || tasks.at(1).first == "CANCELLED") << states;
    EXPECT_TRUE(tasks.count(2) && tasks.at(2).first == "FAILED") << states;
    // Document 240, the broken one, is share 0's: its task exits with 1 and Slurm calls it
    // FAILED, which is why the merge waits with afterany, not afterok.
    EXPECT_TRUE(tasks.count(0) && tasks.at(0).first == "FAILED" && tasks.at(0).second == "1:0")
        << states;
    EXPECT_TRUE(tasks.count(3) && tasks.at(3).first == "COMPLETED" && tasks.at(3).second == "0:0")
        << states;
    EXPECT_TRUE(std::ifstream(partial).good());
    EXPECT_FALSE(std::ifstream(reports + "/report-2.jsonl").good());
    EXPECT_FALSE(std::ifstream(reports + "/report-1.jsonl").good());
    // The merge job ran after all and named the shares to run again.
    EXPECT_EQ(slurm.Tasks(firstMerge)[-1].second, "4:0");
    const std::string firstErr = ReadFile(tmp / "logs/merge-1.err");
    EXPECT_NE(firstErr.find("share 1/4 missing"), std::string::npos) << firstErr;
    EXPECT_NE(firstErr.find("share 2/4 missing"), std::string::npos) << firstErr;
    EXPECT_FALSE(std::ifstream(reports + "/merged.jsonl").good());

    // The documented re-run of those shares, the same script with a fixed N, and the merge.
    submit =
        slurm.Run({"/usr/bin/sbatch", "--parsable", "--array=1,2", tmp / "shard.sh"}, tmp.path());
    ASSERT_EQ(submit.status, 0) << submit.err;
    const std::string rerun = submit.out.substr(0, submit.out.find_first_of(";\n"));
    submit = slurm.Run({"/usr/bin/sbatch", "--parsable", "--dependency=afterany:" + rerun,
                        "--output=" + tmp / "logs/merge-2.out",
                        "--error=" + tmp / "logs/merge-2.err", "--wrap", merge},
                       tmp.path());
    ASSERT_EQ(submit.status, 0) << submit.err;
    const std::string secondMerge = submit.out.substr(0, submit.out.find_first_of(";\n"));
    ASSERT_TRUE(slurm.WaitForEnd(rerun)) << slurm.Logs();
    ASSERT_TRUE(slurm.WaitForEnd(secondMerge)) << slurm.Logs();
    const std::string secondErr = ReadFile(tmp / "logs/merge-2.err");
    EXPECT_EQ(slurm.Tasks(secondMerge)[-1].second, "1:0") << secondErr;
    EXPECT_NE(secondErr.find("  damaged (1):\n    " + tmp / "data/scans/folder-3/zz-not-a-pdf.pdf"),
              std::string::npos)
        << secondErr;
    EXPECT_FALSE(std::ifstream(partial).good()) << "the re-run's report took its place";
    const nlohmann::json share2 =
        nlohmann::json::parse(Lines(ReadFile(reports + "/report-2.jsonl")).back())["summary"];
    EXPECT_GE(share2["resumed"], 1) << "what the killed process did is kept";

    // One run over the same folder: the same files, and the merged report is its report.
    const ChildRun single = RunChild(
        {tool, "-r", "-o", tmp / "single", "--report", tmp / "single.jsonl", tmp / "data/scans"});
    EXPECT_EQ(single.status, 1) << single.err;
    const ChildRun diff = RunChild({"/usr/bin/diff", "-r", tmp / "single", tmp / "out"});
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
    EXPECT_EQ(ListFolder(tmp / "out").size(), static_cast<size_t>(kFolders * kPerFolder));
    const std::vector<std::string> merged =
        Comparable(ReadFile(reports + "/merged.jsonl"), tmp / "out");
    EXPECT_EQ(merged.size(), static_cast<size_t>(kFolders * kPerFolder + 2));
    EXPECT_EQ(merged, Comparable(ReadFile(tmp / "single.jsonl"), tmp / "single"));
}

} // namespace
