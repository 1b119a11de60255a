#pragma once
// The folinex-export command line: its options parsed into ToolOptions, its usage and version
// texts. Pure: reads no file (the password and list files are read by the caller).
#include "ExportOptions.h"

#include <string>
#include <vector>

struct ToolOptions {
    // The single-document form "--root ROOT INPUT": root set, exactly one input.
    bool bRootForm = false;
    std::string root;
    std::string outputFolder = "."; // -o
    bool bOutputGiven = false;
    bool bSubFolders = false;
    bool bMirror = false;
    bool bRecursive = false;
    bool bFilesFromGiven = false;
    std::string filesFrom;       // --files-from; "-" is standard input
    bool bNullSeparated = false; // -0
    std::vector<PageRange> pages;
    bool bPasswordGiven = false;
    std::string password; // --password; never printed
    std::string passwordFile;
    double timeoutSeconds = 0;
    int pngLevel = -1;    // --png (level kDefaultPngLevel) or --png-level N; -1: PBM and PPM
    bool bUnique = false; // --unique
    bool bList = false;
    bool bJson = false;
    int jobs = 0; // 0: one per processor
    bool bQuiet = false;
    bool bVerbose = false;
    std::vector<std::string> inputs;
};

// The zlib level of --png: fast, and still far smaller than PPM on photographs and scans.
constexpr int kDefaultPngLevel = 1;

enum class CommandLineAction { Run, Help, Version, BadUsage };

// Parses argv[1..argc-1]. Long options take their value as the next argument or after "=";
// "-j N", "-jN", "-o DIR" and "-oDIR" likewise. After "--" everything is an input; a lone "-" is
// an input name too. On BadUsage, error holds one line without the program name. The
// password is copied, never echoed into error.
CommandLineAction ParseToolCommandLine(int argc, const char* const argv[], ToolOptions& options,
                                       std::string& error);

// The text of --help.
const char* ToolUsage();
// "folinex-export VERSION (Poppler VERSION)", e.g. "folinex-export 1.0 (Poppler 22.12.0)".
std::string ToolVersion();
