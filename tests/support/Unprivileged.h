#pragma once
// Permission tests must really meet a refusal, also when the suite runs as root (as CI does):
// these run a piece of a test in a child process as the unprivileged user "nobody" when root.
#include <functional>
#include <string>
#include <sys/types.h>

// The user id that RunAsUnprivileged runs as: 65534 (nobody) when root, else the current user.
uid_t UnprivilegedUid();
// Hands path to that user (chown), so the child can write where the test wants it to.
void GiveToUnprivileged(const std::string& path);
// Runs body in a forked child as that user and returns body's result as the exit status,
// or -1 when the child died from a signal. Only plain code in body: no threads, no GUI.
int RunAsUnprivileged(const std::function<int()>& body);

// While alive, the whole process (all its threads) acts with the effective ids of that user when
// root, so that a step that needs the GUI or threads, where RunAsUnprivileged's child cannot go,
// meets the refusals too. Only checks and file access made meanwhile are affected; keep the
// scope short and start no thread inside it.
class UnprivilegedScope {
public:
    UnprivilegedScope();
    ~UnprivilegedScope();
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

private:
    bool m_bSwitched = false;
    gid_t m_gid = 0;
};
