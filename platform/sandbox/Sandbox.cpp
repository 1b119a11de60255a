#include "Sandbox.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Debian 12's kernel headers stop at ABI 2: the later rights and structures, as the kernel
// defines them.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif
#ifndef __NR_landlock_create_ruleset
#define __NR_landlock_create_ruleset 444
#define __NR_landlock_add_rule 445
#define __NR_landlock_restrict_self 446
#endif

namespace {

// The ruleset attribute of ABI 6 (handled_access_net from 4, scoped from 6); the kernel reads
// only the size it is given, so an older kernel is handed the prefix it knows.
struct RulesetAttr {
    uint64_t handled_access_fs;
    uint64_t handled_access_net;
    uint64_t scoped;
};

constexpr uint64_t kFsReadFile = LANDLOCK_ACCESS_FS_READ_FILE;
constexpr uint64_t kFsReadDir = LANDLOCK_ACCESS_FS_READ_DIR;

// Every file-system right of abi.
uint64_t FsRights(int abi) {
    uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1; // ABI 1: bits 0 to 12
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5)
        rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    return rights;
}

// What the output folder grants: read, write, make files and folders, remove, rename (across
// folders only where REFER exists), truncate. No exec, no devices, pipes, sockets or links.
uint64_t WritableRights(int abi) {
    uint64_t rights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR |
                      LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                      LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                      LANDLOCK_ACCESS_FS_MAKE_DIR;
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    return rights;
}

long CreateRuleset(const RulesetAttr* attr, size_t size, uint32_t flags) {
    return syscall(__NR_landlock_create_ruleset, attr, size, flags);
}

// Grants rights below the file or folder open as fd (only the file rights when it is no
// folder); false with error when Landlock refused the rule.
bool AddFdRule(int ruleset, int fd, const std::string& name, uint64_t rights, std::string& error) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return true;
    if (!S_ISDIR(st.st_mode)) {
        // A file takes only the rights that apply to files.
        rights &= LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                  LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_TRUNCATE |
                  LANDLOCK_ACCESS_FS_IOCTL_DEV;
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    if (syscall(__NR_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
        error = "Landlock refused the rule for " + name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The same for path. A path this process cannot open (missing, or out of its reach) grants
// nothing: it could not be read or written through anyway.
bool AddPathRule(int ruleset, const std::string& path, uint64_t rights, std::string& error) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool bAdded = AddFdRule(ruleset, fd, path, rights, error);
    close(fd);
    return bAdded;
}

// Landlock at abi over policy; false with error when the kernel refused a step.
bool EnterLandlock(int abi, const SandboxPolicy& policy, std::string& error) {
    RulesetAttr attr{};
    attr.handled_access_fs = FsRights(abi);
    size_t size = sizeof attr.handled_access_fs;
    if (abi >= 4) {
        // No TCP binds or connects at all: no rule grants any port.
        attr.handled_access_net = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
        size = offsetof(RulesetAttr, scoped);
    }
    if (abi >= 6) {
        // No abstract Unix sockets or signals out of the sandbox.
        attr.scoped = LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL;
        size = sizeof attr;
    }
    const long ruleset = CreateRuleset(&attr, size, 0);
    if (ruleset < 0) {
        error = std::string("Landlock refused the ruleset: ") + std::strerror(errno);
        return false;
    }
    const int fd = static_cast<int>(ruleset);
    bool bOk = true;
    for (const std::string& path : policy.readable)
        bOk = bOk && AddPathRule(fd, path, kFsReadFile | kFsReadDir, error);
    for (const std::string& path : policy.listable)
        bOk = bOk && AddPathRule(fd, path, kFsReadDir, error);
    if (bOk && policy.writableFolderFd >= 0)
        bOk = AddFdRule(fd, policy.writableFolderFd, "the output folder", WritableRights(abi), error);
    else if (bOk && !policy.writableFolder.empty())
        bOk = AddPathRule(fd, policy.writableFolder, WritableRights(abi), error);
    if (bOk && syscall(__NR_landlock_restrict_self, fd, 0) != 0) {
        error = std::string("Landlock refused to confine the process: ") + std::strerror(errno);
        bOk = false;
    }
    close(fd);
    return bOk;
}

// Adds a rule answering syscall name with errno value; a call this libseccomp or architecture
// does not know is skipped.
bool Refuse(scmp_filter_ctx ctx, const char* name, int value) {
    const int number = seccomp_syscall_resolve_name(name);
    if (number == __NR_SCMP_ERROR)
        return true;
    return seccomp_rule_add(ctx, SCMP_ACT_ERRNO(value), number, 0) == 0;
}

bool EnterSeccomp(std::string& error) {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx) {
        error = "seccomp: cannot make a filter";
        return false;
    }
    // Refused with EPERM: new sockets (io_uring makes them too), running programs, looking into
    // or changing other processes, mounts and namespaces, new processes, kernel keys, BPF and
    // perf, which a process that exports images has no use for.
    static const char* const kRefused[] = {
        "socket", "socketpair", "io_uring_setup", "io_uring_enter", "io_uring_register",
        "execve", "execveat", "ptrace", "process_vm_readv", "process_vm_writev", "pidfd_getfd",
        "kcmp", "mount", "umount", "umount2", "pivot_root", "chroot", "unshare", "setns",
        "open_tree", "move_mount", "fsopen", "fsconfig", "fsmount", "fspick", "mount_setattr",
        "fork", "vfork", "add_key", "request_key", "keyctl", "bpf", "perf_event_open",
        "userfaultfd", "kexec_load", "kexec_file_load", "init_module", "finit_module",
        "delete_module", "personality"};
    bool bOk = seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
    for (const char* name : kRefused)
        bOk = bOk && Refuse(ctx, name, EPERM);
    // clone makes a thread only with CLONE_THREAD; anything else would be a new process.
    bOk = bOk && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                  SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0;
    // clone3's flags lie in memory the filter cannot read: ENOSYS, so the C library falls back
    // to clone.
    bOk = bOk && Refuse(ctx, "clone3", ENOSYS);
    if (!bOk) {
        seccomp_release(ctx);
        error = "seccomp: cannot build the filter";
        return false;
    }
    const int loaded = seccomp_load(ctx);
    seccomp_release(ctx);
    if (loaded != 0) {
        error = std::string("seccomp refused the filter: ") + std::strerror(-loaded);
        return false;
    }
    return true;
}

} // namespace

int KernelLandlockAbi() {
    const long abi = CreateRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

SandboxState ProbeSandbox() {
    SandboxState state;
    const int abi = KernelLandlockAbi();
    state.landlockAbi = abi < kSandboxKnownLandlockAbi ? abi : kSandboxKnownLandlockAbi;
    // Filter mode is there when the kernel can answer a call with an errno.
    const uint32_t action = SCMP_ACT_ERRNO(0);
    state.bSeccomp = prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0 &&
                     syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
    state.bNoNewPrivs = true;
    return state;
}

std::string DescribeSandbox(const SandboxState& state) {
    const std::string landlock = "Landlock ABI " + std::to_string(state.landlockAbi);
    if (state.landlockAbi > 0 && state.bSeccomp)
        return landlock + ", seccomp";
    if (state.landlockAbi > 0)
        return landlock + " (no seccomp)";
    if (state.bSeccomp)
        return "seccomp (no Landlock)";
    return "none";
}

SandboxState EnterSandbox(const SandboxPolicy& policy, std::string& error) {
    SandboxState state;
    error.clear();
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    state.bNoNewPrivs = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    if (!state.bNoNewPrivs) {
        // Landlock and seccomp both need it without CAP_SYS_ADMIN.
        error = std::string("cannot set no new privileges: ") + std::strerror(errno);
        return state;
    }
    const SandboxState offered = ProbeSandbox();
    std::string landlockError, seccompError;
    if (offered.landlockAbi > 0 && EnterLandlock(offered.landlockAbi, policy, landlockError))
        state.landlockAbi = offered.landlockAbi;
    if (offered.bSeccomp && EnterSeccomp(seccompError))
        state.bSeccomp = true;
    error = landlockError;
    if (!seccompError.empty())
        error += (error.empty() ? "" : "; ") + seccompError;
    return state;
}
