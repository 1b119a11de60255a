// folinex-export: the headless export, for scripts, servers, schedulers and benchmarks.
#include "ExportToolFront.h"
#include "WorkerProgram.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[]) {
    // The export process of a coordinator that may not fork itself (the dialog).
    if (IsWorkerCommandLine(argc, argv))
        return RunWorkerProgram(argc, argv);
    return RunExportTool(
        argc, argv, {std::cout, std::cerr, isatty(STDOUT_FILENO) != 0, isatty(STDERR_FILENO) != 0});
}
