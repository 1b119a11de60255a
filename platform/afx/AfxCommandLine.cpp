/*
 * Holds one process-wide argc and argv pair; the argument strings are not copied.
 */
#include "AfxCommandLine.h"

namespace {
CommandLine g_commandLine;
} // namespace

const CommandLine& AfxGetCommandLine() {
    return g_commandLine;
}

void AfxSetCommandLine(int argc, char** argv) {
    g_commandLine.argc = argc;
    g_commandLine.argv = argv;
}
