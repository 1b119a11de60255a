#pragma once
// The options of one export job, as the command line fills them (tools/folinex-export's option
// table); the job library runs them. Pure data.
#include "ExportOptions.h"
#include "WorkerSandbox.h"

#include <string>
#include <vector>

// The memory a worker may hold, in MiB (the largest documents we measured take a few hundred).
constexpr int kDefaultMaxMemoryMiB = 4096;

struct JobOptions {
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
    OutputFormat format;  // --png, --png-level, --alpha, --native
    bool bUnique = false; // --unique
    bool bRescue = true;  // off with --no-rescue
    int minWidth = 0;     // --min-size WxH
    int minHeight = 0;
    std::string namePattern; // --name; "": ROOT-NNN
    std::string tarFile;     // --tar; "-" is standard output; "": files into the folder
    bool bList = false;
    bool bJson = false;
    bool bSha256 = false; // --sha256: each written file's SHA-256 in the --json report
    int jobs = 0; // 0: one per processor
    int shard = 0;      // --shard K/N: K
    int shardCount = 0; // N; 0: no sharding
    bool bShardAuto = false; // --shard auto/N: K is read from the environment (ResolveAutoShard)
    std::string reportFile;  // --report: the --json report goes to this file; "": standard output
    bool bMerge = false;     // --merge: the inputs are the reports of a sharded run's shares
    bool bQuiet = false;
    bool bVerbose = false;
    SandboxMode sandbox = SandboxMode::Auto; // --sandbox, --no-sandbox: every export process's
    std::string title = "stdin"; // --title: the title of the document read from "-"
    bool bTitleGiven = false;
    std::vector<std::string> inputs;
    // The options given that change the files a document gets, as "--name[=VALUE]" joined by
    // spaces in the table's order (the rows that say so); "" for the defaults. The --json report
    // records it, and --resume takes only lines with the same.
    std::string filesKey;
};


// The name the command line and its tests know the options by.
using ToolOptions = JobOptions;
