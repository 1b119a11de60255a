/*
 * Builds a C-style argument list, runs RunExportTool on it with string streams for output, and
 * returns the status and both texts.
 */
#include "ToolInProcess.h"

#include "ExportToolFront.h"

#include <sstream>

InProcessRun RunToolInProcess(std::vector<std::string> args, CEngineStarter* engine, bool bTerminal) {
    args.insert(args.begin(), "folinex-export");
    std::vector<const char*> argv;
    // args must not change from here on: argv points into its strings.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    InProcessRun run;
    run.status = RunExportTool(static_cast<int>(argv.size()), argv.data(),
                               {out, err, bTerminal, bTerminal, engine});
    run.out = out.str();
    run.err = err.str();
    return run;
}
