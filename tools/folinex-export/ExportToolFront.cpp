/*
 * Turns a command line into an exit status: usage errors, help and version are answered here, and
 * a run goes to RunExportJob.
 */
#include "ExportToolFront.h"

#include "EscapedText.h"
#include "ToolCommandLine.h"

int RunExportTool(int argc, const char* const argv[], const ToolStreams& streams) {
    // Taken before parsing, so that the start time handed to the job covers it.
    const auto start = std::chrono::steady_clock::now();
    ToolOptions opt;
    std::string error;
    switch (ParseToolCommandLine(argc, argv, opt, error)) {
    case CommandLineAction::BadUsage:
        // The message may quote a path given on the command line.
        streams.err << "folinex-export: " << pdfobjects::EscapeControls(error)
                    << "\nTry 'folinex-export --help'.\n"
                    << std::flush;
        return kExitUsage;
    case CommandLineAction::Help:
        streams.out << ToolUsage() << std::flush;
        return kExitDone;
    case CommandLineAction::Version:
        streams.out << ToolVersion() << "\n" << std::flush;
        return kExitDone;
    // The only case that leaves the switch without returning.
    case CommandLineAction::Run:
        break;
    }
    return RunExportJob(std::move(opt), streams, start);
}
