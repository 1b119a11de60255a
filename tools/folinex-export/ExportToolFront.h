#pragma once
// The folinex-export command line over the job library: parse, run, exit status.
#include "ExportToolRun.h"

// Runs the command line argv[1..argc-1] (see ToolUsage()): --help and --version here, a bad
// command line as kExitUsage, anything else through RunExportJob. Returns the exit status.
int RunExportTool(int argc, const char* const argv[], const ToolStreams& streams);
