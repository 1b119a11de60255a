/*
 * Turns the few paths an export needs into a SandboxPolicy, has EnterSandbox put it in force and
 * judges the result by mode. The description, the warning and the availability test only probe the
 * kernel and confine nothing. WorkerSandboxAvailable and the end of EnterWorkerSandbox apply the
 * same test for Require, Landlock and seccomp both present, so the two must change together.
 */
#include "WorkerSandbox.h"

#include <cstdlib>

std::vector<std::string> EngineDataPaths() {
    // Measured with strace on an export: Poppler looks into its data folder; fonts are looked up
    // only for text, which an image export may still meet in Type 3 glyphs.
    std::vector<std::string> paths = {"/usr/share/poppler",      "/etc/fonts",
                                      "/usr/share/fontconfig",   "/usr/share/fonts",
                                      "/usr/local/share/fonts",  "/var/cache/fontconfig",
                                      "/proc/self"};
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // An unset, empty or relative XDG_CACHE_HOME falls back to HOME: with HOME=/home/u the path
    // added is /home/u/.cache/fontconfig. If neither is absolute, no per-user cache is added.
    if (cache && *cache == '/')
        paths.push_back(std::string(cache) + "/fontconfig");
    else if (home && *home == '/')
        paths.push_back(std::string(home) + "/.cache/fontconfig");
    return paths;
}

bool EnterWorkerSandbox(SandboxMode mode, const std::string& input,
                        const std::string& outputFolder, int rootFolderFd, std::string& error) {
    error.clear();
    if (mode == SandboxMode::Off)
        return true;
    SandboxPolicy policy;
    policy.readable = EngineDataPaths();
    policy.readable.push_back(input);
    if (!outputFolder.empty())
        policy.listable.push_back(outputFolder);
    // With -1 here and writableFolder left empty, the policy makes nothing writable.
    policy.writableFolderFd = rootFolderFd;
    const SandboxState state = EnterSandbox(policy, error);
    // A refused part fails in Auto too; Auto tolerates only parts the kernel does not offer.
    if (!error.empty())
        return false;
    if (mode != SandboxMode::Require || (state.landlockAbi > 0 && state.bSeccomp))
        return true;
    if (error.empty())
        error = "this kernel offers no " + std::string(state.landlockAbi > 0 ? "seccomp" : "Landlock");
    return false;
}

std::string WorkerSandboxDescription(SandboxMode mode) {
    return mode == SandboxMode::Off ? "off" : DescribeSandbox(ProbeSandbox());
}

std::string WorkerSandboxWarning(SandboxMode mode) {
    if (mode == SandboxMode::Off)
        return "";
    const SandboxState state = ProbeSandbox();
    if (state.landlockAbi > 0 && state.bSeccomp)
        return "";
    // Both present has returned above, so the last case means that seccomp alone is missing.
    const std::string missing = state.landlockAbi == 0 && !state.bSeccomp ? "Landlock or seccomp"
                                : state.landlockAbi == 0                  ? "Landlock"
                                                                          : "seccomp";
    return "this kernel offers no " + missing + ": the export processes run without " +
           (state.landlockAbi == 0 && !state.bSeccomp ? "a sandbox" : "that part of the sandbox");
}

bool WorkerSandboxAvailable(SandboxMode mode) {
    if (mode != SandboxMode::Require)
        return true;
    const SandboxState state = ProbeSandbox();
    return state.landlockAbi > 0 && state.bSeccomp;
}
