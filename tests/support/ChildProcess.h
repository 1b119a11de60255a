#pragma once
// Runs a program as a child process, without a shell, and keeps what it printed.
#include <string>
#include <vector>

struct ChildRun {
    int status = -1; // exit status; -1 when the child did not start or did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// Runs argv[0] with the arguments argv (argv[0] is also the program's own name), in folder cwd
// ("": the current one), with the environment env (null: this process's). Waits for its end.
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& cwd = "",
                  const std::vector<std::string>* env = nullptr);

// Pointers to the strings, then a null: an argv or envp for exec and posix_spawn, valid while
// strings lives unchanged (exec does not write through them).
std::vector<char*> ExecPointers(const std::vector<std::string>& strings);

// The lines of text (what a program printed), without their line feeds.
std::vector<std::string> Lines(const std::string& text);
