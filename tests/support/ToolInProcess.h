#pragma once
// Runs the folinex-export command line in this process (its workers forked from it) and keeps
// what it printed.
#include <string>
#include <vector>

class CEngineStarter;

struct InProcessRun {
    int status = -1; // the exit status RunExportTool returned
    std::string out; // standard output as written
    std::string err; // standard error as written
};

// Runs "folinex-export args..." with both streams captured; bTerminal tells the tool that they
// are terminals; engine (borrowed, null: the PDF engine itself) starts each document's engine.
InProcessRun RunToolInProcess(std::vector<std::string> args, CEngineStarter* engine = nullptr,
                         bool bTerminal = false);
