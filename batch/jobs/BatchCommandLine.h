#pragma once
// The headless batch tool's command line:
//   folinex-export [--quiet] [-o OUTPUT_FOLDER] [--subfolders] INPUT...
// with the dialog's job rules (output roots, sub folders, names made unique within the batch).
// The single-document form "--root OUTPUT_ROOT INPUT.pdf" stays with the tool's own main.
#include <ostream>

// True when argv uses the single-document form: "--root" or "--root=..." before any "--".
bool IsRootFormCommandLine(int argc, const char* const argv[]);

// Runs the batch command line argv[1..argc-1]. An INPUT is a PDF file or a folder (its entries
// matching *.pdf in any letter case, not recursive, sorted); the output folder defaults to the
// current folder and one missing level of it is created. One status line per document goes to
// err ("Done: INPUT -> ROOT" or "Failed: INPUT: reason"); a progress line is drawn on err only
// when bTerminal. --help prints the usage to out. Call on one thread at a time (the export's
// engine state is process-wide). Returns the exit status: 0 every document exported, 1 any
// failed, 2 bad usage.
int RunBatchCommandLine(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
                        bool bTerminal);
