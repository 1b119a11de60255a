#pragma once
// The folinex-export command line: one table declares every option (names, value, help line and
// what it sets); the parser, --help and the man page check all read that table. Pure: reads no
// file (the password and list files are read by the caller).
#include "JobOptions.h"

#include <string>
#include <vector>

// One option: how it is written, how --help lists it, and what it sets.
struct ToolOption {
    const char* section; // the --help heading it is listed under
    char letter;         // the short form "-x", or '\0' for none
    const char* name;    // the long form, "--name"
    const char* value;   // the value's name in --help ("FOLDER"); nullptr: the option takes none
    const char* help;    // one paragraph; --help wraps it
    // Sets the option into options (value is "" for an option without one). On false, error is
    // the reason without the option's name ("needs a number from 1, not \"x\""), never the value
    // of --password.
    bool (*apply)(ToolOptions& options, const std::string& value, std::string& error);
    // The export field it sets ("ExportOptions::pages"); "" when it shapes only the run (where
    // files go, what is printed, how many workers).
    const char* exportField;
    // Files::Change: the files a document gets (their kinds, bytes or number) depend on it, so
    // it is part of JobOptions::filesKey and of the --resume check. Where they go (the root) is
    // checked by itself.
    enum class Files { Same, Change } files;
};

// Every option, in --help order. "--help", "--version" and "--" are rows too (their apply does
// nothing; the parser acts on them itself).
const std::vector<ToolOption>& ToolOptionTable();

enum class CommandLineAction { Run, Help, Version, BadUsage };

// Parses argv[1..argc-1] by the table. A long option takes its value as the next argument or
// after "="; a short one as the next argument or joined ("-j4", "-oDIR"). After "--" everything
// is an input; a lone "-" is an input name too. On BadUsage, error holds one line without the
// program name, naming the option as it was typed; the password is never echoed into it.
CommandLineAction ParseToolCommandLine(int argc, const char* const argv[], ToolOptions& options,
                                       std::string& error);

// The text of --help: the usage lines, the options of the table under their headings, the
// streams and exit statuses.
std::string ToolUsage();
// "folinex-export VERSION (Poppler VERSION)" and a second line "sandbox: Landlock ABI N, seccomp"
// (WorkerSandboxDescription), e.g. "folinex-export 1.0 (Poppler 22.12.0)\nsandbox: none".
std::string ToolVersion();
