#pragma once
// Confines the calling process for good: no new privileges, no core dumps, Landlock on the file
// system (and on TCP and abstract sockets where the kernel has it), and a seccomp filter that
// refuses new sockets, exec, ptrace, mounts and namespaces, and new processes (threads are
// allowed). Each part the kernel lacks is left out; what was put in force is returned.
#include <string>
#include <vector>

// What a confined process may still reach of the file system.
struct SandboxPolicy {
    // Files or folders (with all below them) it may read; a path that does not exist is skipped.
    std::vector<std::string> readable;
    // Folders (with all below them) it may open and list, but read no file in.
    std::vector<std::string> listable;
    // The folder below which it may create, write, rename and remove (and read); empty: none.
    std::string writableFolder;
    // The same as an open folder (borrowed; used in place of writableFolder when >= 0), so that
    // the rule holds the folder that was looked up, whatever is renamed at its path later.
    int writableFolderFd = -1;
};

// What the kernel offers, or what was put in force.
struct SandboxState {
    int landlockAbi = 0;  // 0: no Landlock
    bool bSeccomp = false;
    bool bNoNewPrivs = false;
};

// The highest Landlock ABI whose rights this code knows; a newer kernel's is used up to this.
constexpr int kSandboxKnownLandlockAbi = 7;

// What this kernel offers: its Landlock ABI (0 where missing, inactive or refused) capped at
// kSandboxKnownLandlockAbi, and whether it filters system calls with seccomp. Any thread.
SandboxState ProbeSandbox();
// The kernel's own Landlock ABI, uncapped (0: none).
int KernelLandlockAbi();

// The sandbox in one phrase, as the About box and --version show it: "Landlock ABI 7, seccomp",
// "seccomp (no Landlock)", "Landlock ABI 2 (no seccomp)" or "none".
std::string DescribeSandbox(const SandboxState& state);

// Confines this process by policy, irreversibly. Call while it has one thread (right after
// fork), before it opens anything untrusted. Returns what was put in force; error names what
// the kernel refused (empty when every part it offers took).
SandboxState EnterSandbox(const SandboxPolicy& policy, std::string& error);
