// The sandbox library on its own, in a forked child that confines itself: what each kind of
// path of a policy grants, and which system calls still work (threads, renames within the
// writable folder) or are refused (new processes, clone3, exec).
#include "Sandbox.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads errno only for a negative result, so a probe's failing call must be the last thing in it
// that touches errno. An error without a name here comes out as its number: ENOENT gives "2".
std::string Outcome(long result) {
    return result >= 0 ? "ok" : errno == EACCES ? "EACCES" : errno == EPERM ? "EPERM"
                            : errno == ENOSYS   ? "ENOSYS" : errno == EXDEV ? "EXDEV"
                                                                           : std::to_string(errno);
}

// Tells only whether the open was allowed: the descriptor returned on success is already closed,
// and Outcome looks at nothing but its sign. After a failed open no other call is made, which
// leaves errno as open set it. The 0644 mode counts only together with O_CREAT.
long OpenAndClose(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
    return fd;
}

// Confines a child by policy, runs each probe there and returns "name result" per probe.
std::map<std::string, std::string> ProbeConfined(const SandboxPolicy& policy, SandboxState& state,
                                                 const std::map<std::string, std::function<long()>>& probes) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Empties the stdio buffers first, otherwise the child would inherit a copy of pending output
    // that could be written twice.
    std::fflush(nullptr);
    // A process cannot take Landlock or seccomp off again, so the confinement has to happen in a
    // child and the test process stays free.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string error;
        const SandboxState entered = EnterSandbox(policy, error);
        std::ostringstream out;
        // Both lines have the same "name value" form as the probe lines, so the parent reads
        // everything with one loop. bSeccomp prints as 1 or 0.
        out << "landlock " << entered.landlockAbi << "\nseccomp " << entered.bSeccomp << "\n";
        // A std::map runs the probes in order of their names, not as written. The two renames
        // depend on it: "rename-across-writable" comes before "rename-out-of-writable" and, where
        // it is allowed, puts the file at write/b/f for the second one to move.
        for (const auto& [name, probe] : probes)
            out << name << " " << Outcome(probe()) << "\n";
        const std::string text = out.str();
        // A short or failed write becomes exit status 1, which the parent checks. _exit leaves
        // without running the exit handlers and static destructors that belong to the test
        // process.
        _exit(write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    // The parent must give up its own write end, or read below would never see the end of the
    // pipe.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waiting, so the child cannot get stuck on a full pipe while the
    // parent waits for its exit.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    std::map<std::string, std::string> results;
    std::istringstream lines(text);
    std::string name, result;
    // Splits at white space, so neither a probe name nor a result may contain a blank.
    while (lines >> name >> result)
        results[name] = result;
    // Needs the child's "landlock" line: an absent name reads as "" here, and std::stoi throws on
    // that.
    state.landlockAbi = std::stoi(results["landlock"]);
    state.bSeccomp = results["seccomp"] == "1";
    return results;
}

TEST(Sandbox, EachPathGrantsWhatItsKindSaysAndCallsAreRefusedOrAllowed) {
    TempDir tmp;
    for (const char* folder : {"read", "list", "list/sub", "write", "write/a", "write/b"})
        std::filesystem::create_directories(tmp / folder);
    // The files that are opened for reading or writing exist beforehand, so a refusal comes from
    // the policy and not from a missing file.
    for (const char* file : {"read/f", "list/f", "list/sub/f", "write/a/f", "other"})
        ASSERT_TRUE(WriteFile(tmp / file, "x"));
    SandboxPolicy policy;
    // The second path does not exist. It must not spoil the first, which "read-readable" still
    // expects to open.
    policy.readable = {tmp / "read", tmp / "missing"};
    policy.listable = {tmp / "list"};
    policy.writableFolder = tmp / "write";
    const std::map<std::string, std::function<long()>> probes = {
        {"read-readable", [&] { return OpenAndClose(tmp / "read/f", O_RDONLY); }},
        {"write-readable", [&] { return OpenAndClose(tmp / "read/f", O_WRONLY); }},
        {"list-listable", [&] { return OpenAndClose(tmp / "list/sub", O_RDONLY | O_DIRECTORY); }},
        {"read-listable", [&] { return OpenAndClose(tmp / "list/f", O_RDONLY); }},
        {"read-other", [&] { return OpenAndClose(tmp / "other", O_RDONLY); }},
        {"create-writable", [&] { return OpenAndClose(tmp / "write/new", O_WRONLY | O_CREAT); }},
        {"create-other", [&] { return OpenAndClose(tmp / "new", O_WRONLY | O_CREAT); }},
        {"rename-across-writable",
         [&] { return static_cast<long>(rename((tmp / "write/a/f").c_str(), (tmp / "write/b/f").c_str())); }},
        {"rename-out-of-writable",
         [&] { return static_cast<long>(rename((tmp / "write/b/f").c_str(), (tmp / "moved").c_str())); }},
        {"thread",
         [] {
             // join makes the new thread's write visible before bRan is read, so 0 means that the
             // thread really ran.
             bool bRan = false;
             std::thread([&bRan] { bRan = true; }).join();
             return bRan ? 0L : -1L;
         }},
        {"fork",
         [] {
             // If the fork is allowed, the new process must end at once, or it would go on with
             // the remaining probes and write a second set of results into the pipe. The caller
             // reaps it.
             const pid_t child = fork();
             if (child == 0)
                 _exit(0);
             if (child > 0)
                 waitpid(child, nullptr, 0);
             return static_cast<long>(child);
         }},
        {"clone3", [] { return syscall(SYS_clone3, nullptr, 0); }},
        {"unshare", [] { return static_cast<long>(unshare(CLONE_NEWUSER)); }},
        {"exec",
         [] {
             // execv returns only on failure, so a result line for this probe already means that
             // the call was refused.
             char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
             return static_cast<long>(execv("/bin/true", argv));
         }},
    };
    SandboxState state;
    const std::map<std::string, std::string> results = ProbeConfined(policy, state, probes);
    // Asked in the unconfined test process: what the child reports to have entered must equal what
    // the system offers.
    const SandboxState offered = ProbeSandbox();
    EXPECT_EQ(state.landlockAbi, offered.landlockAbi);
    EXPECT_EQ(state.bSeccomp, offered.bSeccomp);
    const struct {
        const char* probe;
        const char* landlock; // with Landlock in force
        const char* seccomp;  // with seccomp in force ("" : not its concern)
    } rows[] = {
        {"read-readable", "ok", ""},
        {"write-readable", "EACCES", ""},
        {"list-listable", "ok", ""},
        {"read-listable", "EACCES", ""}, // a listable folder's files stay closed
        {"read-other", "EACCES", ""},
        {"create-writable", "ok", ""},
        {"create-other", "EACCES", ""},
        // Across folders below the writable one only where REFER exists (ABI 2).
        {"rename-across-writable", offered.landlockAbi >= 2 ? "ok" : "EXDEV", ""},
        {"rename-out-of-writable", offered.landlockAbi >= 2 ? "EACCES" : "EXDEV", ""},
        {"thread", "ok", "ok"},
        {"fork", "ok", "EPERM"},
        {"clone3", "", "ENOSYS"}, // so the C library falls back to clone
        {"unshare", "", "EPERM"},
        {"exec", "EACCES", "EPERM"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.probe);
        // Seccomp is looked at first because its filter acts on entry to a system call, before
        // Landlock sees the file. With both in force exec gives EPERM, with Landlock alone EACCES.
        // Where neither applies to a row, as with clone3 and no seccomp, the row is not checked.
        if (*row.seccomp && state.bSeccomp) {
            EXPECT_EQ(results.at(row.probe), row.seccomp);
        } else if (*row.landlock && state.landlockAbi > 0) {
            EXPECT_EQ(results.at(row.probe), row.landlock);
        }
    }
    // The exact text is spelled out only when both parts are in force. Otherwise the child's state
    // has to read the same as the offered one.
    EXPECT_EQ(DescribeSandbox(state),
              state.landlockAbi > 0 && state.bSeccomp
                  ? "Landlock ABI " + std::to_string(state.landlockAbi) + ", seccomp"
                  : DescribeSandbox(offered));
}

// What the About box and --version show, for each state.
TEST(Sandbox, DescribesEachState) {
    // ABI 0 stands for no Landlock. A single absent part is named in brackets after the present
    // one, and only when both are absent is the text "none".
    const struct {
        SandboxState state;
        const char* text;
    } rows[] = {
        {{7, true, true}, "Landlock ABI 7, seccomp"},
        {{2, false, true}, "Landlock ABI 2 (no seccomp)"},
        {{0, true, true}, "seccomp (no Landlock)"},
        {{0, false, false}, "none"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DescribeSandbox(row.state), row.text);
}

} // namespace
