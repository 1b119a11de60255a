#pragma once
// The folinex-export tool, both forms:
//   folinex-export [OPTION]... [-o OUTPUT_FOLDER] INPUT...     the batch, in worker processes
//   folinex-export [OPTION]... --root OUTPUT_ROOT INPUT.pdf    one document, in this process
// with the dialog's job rules (titles, names made unique within the run, sub folders).
#include "JobOptions.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

class CCoreTokens;
class CFileKeeper;
class CEngineStarter;
class CExportProgress;

// What a run is handed: its streams, and the engine its exports start.
struct ToolStreams {
    std::ostream& out; // standard output: the --list or --json report only
    std::ostream& err; // standard error: status lines, diagnostics, progress
    bool bOutTerminal; // out is a terminal: --list prints aligned columns with a header
    bool bErrTerminal; // err is a terminal: a progress line is drawn
    CEngineStarter* engine = nullptr; // borrowed; null: the PDF engine itself
};

// Exit statuses, one meaning each in both forms.
enum ToolExit {
    kExitDone = 0,     // every document exported
    kExitFailed = 1,   // some document or image failed
    kExitUsage = 2,    // bad command line, or an output folder or named file that cannot be used
    kExitNoEngine = 3, // the PDF engine could not start
    kExitSharesIncomplete = 4, // --merge: a share missing, given twice, cut short or of another list
};

// The export of one document (input to root) with the options opt, as every worker runs it: the
// tool's forked workers and the dialog's export processes alike (or of share share of shares of
// its pages, begun seconds after the document's first share; see CDocumentSplit). Announcements
// and diagnostics go to standard error as opt asks. cores: the run's cores (borrowed; a pipe the
// forked workers share), one taken for the export itself when free and the rest lent to the PNG
// encoder's threads; null (the dialog's exec'd workers): every PNG is deflated on this thread.
// The files are the same either way. keeper: offered the complete files unnamed
// (ExportOptions::fileKeeper; not with --sha256, whose digest reads each file as it ends); may be
// null. In a worker process only.
void ExportOne(const ToolOptions& opt, CEngineStarter* engine, const std::string& input,
               const std::string& root, CExportProgress& progress,
               const std::function<void(const ImageRecord&)>& onImage, ExportOutcome& outcome,
               int share = 0, int shares = 1, double begun = 0, CCoreTokens* cores = nullptr,
               CFileKeeper* keeper = nullptr);

// Runs the job that the parsed options opt describe (start: when the run began, for its
// summary): takes K of --shard auto/N from the environment, opens the --report file (--merge:
// merges the reports given as inputs into it, or into out), reads the password file and the
// --resume report (and its FILE.part), then the single-document form or the batch. Ignores SIGPIPE for the rest of the process, so a reader that goes away costs only
// the output; SIGINT and SIGTERM are handled while it runs (the image in progress is removed,
// then "Interrupted", exit 128 + signal; a worker still inside the engine after the grace is
// killed). Batch documents are exported in forked worker processes. Call on one thread at a
// time, and not while another export runs in this process. Returns the exit status (ToolExit
// or 130/143).
int RunExportJob(ToolOptions opt, const ToolStreams& streams,
                 std::chrono::steady_clock::time_point start);
