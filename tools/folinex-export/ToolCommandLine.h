#pragma once
// The folinex-export command line: one table declares every option (names, value, help line and
// what it sets); the parser, --help and the man page check all read that table. Pure: reads no
// file (the password and list files are read by the caller).
#include "ExportOptions.h"
#include "WorkerSandbox.h"

#include <string>
#include <vector>

// The memory a worker may hold, in MiB (the largest documents we measured take a few hundred).
constexpr int kDefaultMaxMemoryMiB = 4096;

struct ToolOptions {
    // The single-document form "--root ROOT INPUT": root set, exactly one input.
    bool bRootForm = false;
    std::string root;
    std::string outputFolder = "."; // -o
    bool bSubFolders = false;
    bool bClean = false; // --clean: remove an earlier run's image files that this run did not write
    std::string resumeReport; // --resume: the earlier --json report; "": none
    bool bMirror = false;
    bool bRecursive = false;
    bool bFilesFromGiven = false;
    std::string filesFrom;       // --files-from; "-" is standard input
    bool bNullSeparated = false; // -0
    std::vector<PageRange> pages;
    bool bPasswordGiven = false; // --password or --password-file
    std::string password;        // --password; never printed
    std::string passwordFile;
    double timeoutSeconds = 0;
    int maxMemoryMiB = kDefaultMaxMemoryMiB; // --max-memory; 0: no limit
    int pngLevel = -1;    // --png (level kDefaultPngLevel) or --png-level N; -1: PBM and PPM
    bool bUnique = false; // --unique
    bool bAlpha = false;  // --alpha (sets pngLevel as --png does)
    bool bNative = false; // --native
    bool bRescue = true;  // off with --no-rescue
    bool bList = false;
    bool bJson = false;
    bool bSha256 = false; // --sha256: each written file's SHA-256 in the --json report
    int jobs = 0; // 0: one per processor
    int shard = 0;      // --shard K/N: K
    int shardCount = 0; // N; 0: no sharding
    bool bQuiet = false;
    bool bVerbose = false;
    SandboxMode sandbox = SandboxMode::Auto; // --sandbox, --no-sandbox
    std::string title = "stdin"; // --title: the title of the document read from "-"
    bool bTitleGiven = false;
    std::vector<std::string> inputs;
};

// The zlib level of --png: fast, and still far smaller than PPM on photographs and scans.
constexpr int kDefaultPngLevel = 1;

// One option: how it is written, how --help lists it, and what it sets.
struct ToolOption {
    const char* section; // the --help heading it is listed under
    char letter;         // the short form "-x", or '\0' for none
    const char* name;    // the long form, "--name"
    const char* value;   // the value's name in --help ("FOLDER"); nullptr: the option takes none
    const char* help;    // one paragraph; --help wraps it
    // Sets the option into options (value is "" for an option without one). On false, error is
    // the reason without the option's name ("needs a number from 1, not \"x\""), never the value
    // of --password.
    bool (*apply)(ToolOptions& options, const std::string& value, std::string& error);
};

// Every option, in --help order. "--help", "--version" and "--" are rows too (their apply does
// nothing; the parser acts on them itself).
const std::vector<ToolOption>& ToolOptionTable();

enum class CommandLineAction { Run, Help, Version, BadUsage };

// Parses argv[1..argc-1] by the table. A long option takes its value as the next argument or
// after "="; a short one as the next argument or joined ("-j4", "-oDIR"). After "--" everything
// is an input; a lone "-" is an input name too. On BadUsage, error holds one line without the
// program name, naming the option as it was typed; the password is never echoed into it.
CommandLineAction ParseToolCommandLine(int argc, const char* const argv[], ToolOptions& options,
                                       std::string& error);

// The text of --help: the usage lines, the options of the table under their headings, the
// streams and exit statuses.
std::string ToolUsage();
// "folinex-export VERSION (Poppler VERSION)" and a second line "sandbox: Landlock ABI N, seccomp"
// (WorkerSandboxDescription), e.g. "folinex-export 1.0 (Poppler 22.12.0)\nsandbox: none".
std::string ToolVersion();
