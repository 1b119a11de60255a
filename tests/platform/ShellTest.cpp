/*
 * Checks how ShellExecuteA turns an open request into a run of xdg-open: the argument list it
 * builds, the requests it refuses and how it treats the real process. The ShellHook tests put a
 * recorder in place of the launcher, so nothing is started there. The ShellLaunch tests start a
 * real child and steer the search for it through PATH, which they restore right after the call.
 * Results follow the Windows rule that a value above 32 is success and anything else an error
 * code.
 */
#include "Shell.h"

#include "CDesktopStandIn.h"
#include "TempDir.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {
using Argv = std::vector<std::string>;

// Records every launch; answers with m_started.
class ShellHook : public ::testing::Test {
protected:
    // The handler reads m_started at each launch, so a test can switch to a failing launcher
    // midway.
    void SetUp() override {
        m_desktop.launch = [this](const Argv& argv) {
            m_calls.push_back(argv);
            return m_started;
        };
    }
    static INT_PTR Open(const char* verb, const char* file) {
        return reinterpret_cast<INT_PTR>(
            ShellExecuteA(nullptr, verb, file, nullptr, nullptr, SW_SHOWNORMAL));
    }

    CDesktopStandIn m_desktop;
    std::vector<Argv> m_calls;
    bool m_started = true;
};
} // namespace

TEST_F(ShellHook, PassesTheTargetAsOneArgument) {
    struct Row {
        const char* file;
        const char* argument;
        const char* reason;
    } rows[] = {
        {"/tmp/out dir/a;b $(x) 'q'", "/tmp/out dir/a;b $(x) 'q'", "spaces and shell signs as is"},
        {"-rf", "./-rf", "a leading '-' is no option"},
        {"--help", "./--help", "a leading '--' is no option"},
        {"https://example.org/?a=1&b=2", "https://example.org/?a=1&b=2", "web address as is"},
        {"relative/dir", "relative/dir", "relative path as is"},
    };
    for (const auto& row : rows) {
        // Without this the size check below would count the launches of earlier rows too.
        m_calls.clear();
        EXPECT_GT(Open("open", row.file), 32) << row.reason;
        ASSERT_EQ(m_calls.size(), 1u) << row.reason;
        // Exactly two elements: the path with blanks, ';' and quotes is neither split nor quoted,
        // and only a leading '-' gains "./".
        EXPECT_EQ(m_calls[0], (Argv{"xdg-open", row.argument})) << row.reason;
    }
}

TEST_F(ShellHook, RefusesWhatItCannotOpen) {
    EXPECT_EQ(Open("open", nullptr), SE_ERR_FNF);
    EXPECT_EQ(Open("open", ""), SE_ERR_FNF);
    EXPECT_EQ(Open("print", "/tmp"), SE_ERR_NOASSOC) << "only the open verb";
    // Has to come before the next call, which does launch: the three refusals above must be
    // decided without reaching the launcher.
    EXPECT_TRUE(m_calls.empty());
    EXPECT_GT(Open(nullptr, "/tmp"), 32) << "no verb means open";
    m_started = false;
    EXPECT_LE(Open("open", "/tmp"), 32) << "a launcher that did not start";
}

// The real launcher against a stand-in xdg-open found first on PATH. The stand-in waits for a go
// file that the test writes only after ShellExecuteA returned, so a blocking call would hang here.
TEST(ShellLaunch, StartsTheOpenerWithoutWaitingAndReapsIt) {
    TempDir dir;
    std::string opener = dir / "xdg-open";
    // The script writes the argument count and the arguments to a temporary name and then renames
    // it, so the test never reads a half-written args file.
    ASSERT_TRUE(WriteFile(opener,
                          "#!/bin/sh\n"
                          "while [ ! -e \"$FOLINEX_FAKE_DIR/go\" ]; do sleep 0.02; done\n"
                          "printf '%s\\n' \"$#\" \"$@\" > \"$FOLINEX_FAKE_DIR/args.tmp\"\n"
                          "mv \"$FOLINEX_FAKE_DIR/args.tmp\" \"$FOLINEX_FAKE_DIR/args\"\n"));
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // The old PATH stays behind the test folder since the script itself needs sleep and mv.
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    setenv("FOLINEX_FAKE_DIR", dir.path().c_str(), 1);

    std::string target = "/tmp/a b;c";
    INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_GT(result, 32);
    ASSERT_TRUE(WriteFile(dir / "go", ""));

    std::string args;
    // Waits at most 1000 times 10 ms, about ten seconds, and stops as soon as the file has
    // content.
    for (int i = 0; i < 1000 && (args = ReadFile(dir / "args")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(args, "1\n" + target + "\n") << "one argument, untouched by any shell";

    // The child must be reaped in the background: no child of ours stays waitable.
    bool reaped = false;
    for (int i = 0; i < 1000 && !reaped; ++i) {
        siginfo_t info{};
        // WNOWAIT only looks, so the test does not reap the child itself and hide a missing
        // reaper; WNOHANG keeps the call from blocking. ECHILD says that no child is left at all,
        // while a return of 0 means that one still runs or waits to be reaped.
        reaped = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
        if (!reaped)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reaped);
    unsetenv("FOLINEX_FAKE_DIR");
}

TEST(ShellLaunch, MissingOpenerIsReported) {
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    TempDir empty;
    // PATH holds nothing but an empty folder, so a failed start has to be known by the time
    // ShellExecuteA returns.
    setenv("PATH", empty.path().c_str(), 1);
    INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", "/tmp", nullptr, nullptr, SW_SHOWNORMAL));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(result, SE_ERR_NOASSOC);
}
