#pragma once
// The sandbox of a process that exports one document: it may read that document and the PDF
// engine's shared data (read-only), and create, write and remove only below its output folder.
#include "Sandbox.h"

#include <string>
#include <vector>

enum class SandboxMode {
    Auto,    // whatever the kernel offers; an export runs without the parts it lacks
    Require, // no export without both Landlock and seccomp
    Off,     // none (for debugging)
};

// The engine's shared data, read-only: Poppler's encoding and CMap data, the font configuration
// and its cache, and this process's own /proc entries (its memory check, the sanitizers).
std::vector<std::string> EngineDataPaths();

// In an export process, after it starts and before it opens input: confines it to reading input
// and EngineDataPaths(), listing the folders below outputFolder (to reach its root's folder
// level by level; "" for none), and writing below the folder open as rootFolderFd (its root's
// folder, borrowed; -1: writes nothing). Call once, on the process's only thread; the process
// exports one document, then ends. False when a part the kernel offers was refused (error says
// which), or with Require when a part is missing: with Require it must not export then.
bool EnterWorkerSandbox(SandboxMode mode, const std::string& input,
                        const std::string& outputFolder, int rootFolderFd, std::string& error);

// What an export process gets on this kernel under mode: DescribeSandbox of what the kernel
// offers, or "off". For the About box and --version.
std::string WorkerSandboxDescription(SandboxMode mode = SandboxMode::Auto);

// The one line to tell the user before a run when the kernel lacks a part ("" when it has all,
// or mode is Off).
std::string WorkerSandboxWarning(SandboxMode mode);
// Whether mode can be had here: false for Require on a kernel without Landlock or seccomp.
bool WorkerSandboxAvailable(SandboxMode mode);
