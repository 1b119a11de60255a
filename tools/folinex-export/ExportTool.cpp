// folinex-export: the headless export, for scripts, servers, schedulers and benchmarks.
#include "ExportToolRun.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[]) {
    return RunExportTool(
        argc, argv, {std::cout, std::cerr, isatty(STDOUT_FILENO) != 0, isatty(STDERR_FILENO) != 0});
}
