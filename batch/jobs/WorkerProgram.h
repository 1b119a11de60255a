#pragma once
// The worker program's side: the export process that a coordinator with a GUI starts by exec
// ("folinex-export --worker MAXBYTES PID"), so that no process with a GUI is ever forked. Its
// jobs (WorkerJob) come on standard input, its reports go to CWorkerPool::kReportsFd.
#include "WorkerWire.h"

class CEngineStarter;

// True when argv is the worker form: argv[1] is "--worker".
bool IsWorkerCommandLine(int argc, const char* const argv[]);

// Runs the worker form: dies with the coordinator PID (ends at once when that is no longer its
// parent), serves jobs until standard input closes. Returns 2 on a malformed command line;
// otherwise does not return. engine: borrowed; null: the PDF engine itself.
int RunWorkerProgram(int argc, const char* const argv[], CEngineStarter* engine = nullptr);

// The export of one worker job: ExportOne with its options, as folinex-export exports a
// document of its batch.
void ExportWorkerJob(const WorkerJob& job, CEngineStarter* engine, CExportProgress& progress,
                     const std::function<void(const ImageRecord&)>& onImage,
                     ExportOutcome& outcome);
