#include "ToolCommandLine.h"

#include "PageRanges.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: folinex-export [OPTION]... [-o OUTPUT_FOLDER] INPUT...\n"
    "       folinex-export [OPTION]... --root OUTPUT_ROOT INPUT.pdf\n"
    "       folinex-export --help | --version\n"
    "\n"
    "Writes every image that the pages of each PDF document draw (page content, then annotation\n"
    "appearances) as TITLE-NNN.jpg (JPEG data as stored), TITLE-NNN.pbm (1-bit images and\n"
    "stencil masks) or TITLE-NNN.ppm (everything else, as 8-bit RGB), numbered from 000 for each\n"
    "document. TITLE is the file name without its extension (the file name, or \"document\", when\n"
    "that is empty or starts with '-', ' ' or '.'). A title already used in the same run becomes\n"
    "\"TITLE (2)\", \"TITLE (3)\", ...; files of earlier runs are replaced. An INPUT is a PDF "
    "file\n"
    "or a folder, whose *.pdf files (any letter case) are taken in sorted order; the same file\n"
    "given twice is exported once.\n"
    "\n"
    "Where the images go:\n"
    "  -o, --output FOLDER   the output folder (default: the current folder); missing levels\n"
    "                        are created\n"
    "  --subfolders          a sub folder FOLDER/TITLE/ per document\n"
    "  --mirror              each document into FOLDER's copy of its own folder: relative to\n"
    "                        the INPUT folder it was found under (in/a/x.pdf -> "
    "FOLDER/a/x-NNN.*),\n"
    "                        or, for a file given by name, to the current folder (its absolute\n"
    "                        path without the leading '/' when it lies outside)\n"
    "  --root OUTPUT_ROOT    the single-document form: the one INPUT.pdf as OUTPUT_ROOT-NNN.*;\n"
    "                        the folder of OUTPUT_ROOT must exist\n"
    "\n"
    "What to export:\n"
    "  -r, --recursive       search folders in their sub folders too (symbolic links to folders\n"
    "                        are followed, each folder once)\n"
    "  --files-from FILE     read INPUTs from FILE, one per line (\"-\": standard input)\n"
    "  -0, --null            --files-from entries end with a NUL byte, not a line feed\n"
    "  --pages RANGES        only these pages, e.g. 1-3,7,10- (numbering still starts at 000);\n"
    "                        a page the document does not have fails that document\n"
    "  --password PASSWORD   the user password of encrypted documents (visible to other users\n"
    "                        in the process list: prefer --password-file)\n"
    "  --password-file FILE  the password is FILE's first line\n"
    "  --timeout SECONDS     stop a document after this long (it fails: \"time limit reached\")\n"
    "  --unique              write each image object of a document once, at its first draw;\n"
    "                        its later draws (on other pages, in forms and patterns) are only\n"
    "                        reported, with the file of the first (inline images are always\n"
    "                        written)\n"
    "\n"
    "How images are written:\n"
    "  --png                 TITLE-NNN.png in place of .pbm and .ppm, with the same pixels\n"
    "                        (1-bit grey, or 8-bit RGB); JPEG data is still written as .jpg\n"
    "  --png-level N         --png at zlib level N: 0 stores, 9 is smallest and slowest\n"
    "                        (default 1)\n"
    "\n"
    "What to print:\n"
    "  --list                write no file: print one line per image the export would write\n"
    "                        (page, number, file, kind, width, height, colour space, bits per\n"
    "                        component, filters, stored size, inline, stencil mask, annotation,\n"
    "                        repeat of an earlier draw with --unique; \"-\" for none): aligned\n"
    "                        under a header on a terminal, else tab-separated\n"
    "  --json                print one JSON object per document as it ends (JSON Lines): input,\n"
    "                        root, status, reason, pages, failed pages and every image\n"
    "  -j, --jobs N          export N documents at once in worker processes (default: one per\n"
    "                        processor); files, lines and their order are the same for every N\n"
    "  --quiet               no engine diagnostics on standard error\n"
    "  --verbose             the export's \"Page N:\" announcements on standard error\n"
    "  -h, --help            show this text\n"
    "  --version             show the version of the tool and of Poppler\n"
    "  --                    end of options (for inputs whose names start with '-')\n"
    "\n"
    "Standard output carries only what --list or --json ask for. Standard error gets one line per\n"
    "document: \"Done: INPUT -> ROOT (N images: ...)\", \"Done with problems: ...\" when pages\n"
    "failed, \"Failed: INPUT: REASON\", or \"Listed: INPUT (N images)\" with --list; and a\n"
    "progress line on a terminal. SIGINT or SIGTERM stops after the image in progress is removed.\n"
    "\n"
    "Exit status: 0 every document exported; 1 some document or image failed; 2 bad command\n"
    "line (or an output folder, password file or list file that cannot be used); 3 the PDF engine\n"
    "could not start; 130 or 143 stopped by SIGINT or SIGTERM.\n";

// Matches arg against a long option that takes a value: "--name VALUE" or "--name=VALUE".
// Returns 0 when arg is another option, 1 when value was taken, -1 when the value is missing.
int TakeValue(const char* name, int argc, const char* const argv[], int& i, std::string& value) {
    const char* arg = argv[i];
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0)
        return 0;
    if (arg[n] == '=') {
        value = arg + n + 1;
        return 1;
    }
    if (arg[n] != '\0')
        return 0;
    if (i + 1 >= argc)
        return -1;
    value = argv[++i];
    return 1;
}

// Matches arg against a short option with a value: "-x VALUE" or "-xVALUE" (a value joined to
// it may start with '-' only when bDashValue). Returns as TakeValue does.
int TakeShortValue(char letter, bool bDashValue, int argc, const char* const argv[], int& i,
                   std::string& value) {
    const char* arg = argv[i];
    if (arg[0] != '-' || arg[1] != letter)
        return 0;
    if (arg[2] != '\0') {
        if (arg[2] == '-' && !bDashValue)
            return 0;
        value = arg + 2;
        return 1;
    }
    if (i + 1 >= argc)
        return -1;
    value = argv[++i];
    return 1;
}

bool ParseCount(const std::string& text, int& value) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= 1;
}

bool ParseSeconds(const std::string& text, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && value > 0 && value <= 1e9;
}

} // namespace

CommandLineAction ParseToolCommandLine(int argc, const char* const argv[], ToolOptions& opt,
                                       std::string& error) {
    bool bOptionsEnded = false;
    bool bHelp = false;
    bool bVersion = false;
    bool bJobsGiven = false;
    bool bPasswordFileGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
            opt.inputs.push_back(arg);
            continue;
        }
        std::string value;
        int taken = 0;
        // A value option given without its value.
        auto missing = [&](const char* name) {
            error = std::string(name) + " needs a value";
            return CommandLineAction::BadUsage;
        };
        if (arg == "--") {
            bOptionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            bHelp = true;
        } else if (arg == "--version") {
            bVersion = true;
        } else if (arg == "--subfolders") {
            opt.bSubFolders = true;
        } else if (arg == "--mirror") {
            opt.bMirror = true;
        } else if (arg == "-r" || arg == "--recursive") {
            opt.bRecursive = true;
        } else if (arg == "-0" || arg == "--null") {
            opt.bNullSeparated = true;
        } else if (arg == "--list") {
            opt.bList = true;
        } else if (arg == "--json") {
            opt.bJson = true;
        } else if (arg == "--png") {
            if (opt.pngLevel < 0)
                opt.pngLevel = kDefaultPngLevel;
        } else if (arg == "--unique") {
            opt.bUnique = true;
        } else if (arg == "--quiet") {
            opt.bQuiet = true;
        } else if (arg == "--verbose") {
            opt.bVerbose = true;
        } else if ((taken = TakeShortValue('o', true, argc, argv, i, value)) != 0 ||
                   (taken = TakeValue("--output", argc, argv, i, value)) != 0) {
            if (taken < 0)
                return missing(arg.c_str());
            if (value.empty()) {
                // An empty folder would become "/" once the separator is added.
                error = "-o needs a non-empty value";
                return CommandLineAction::BadUsage;
            }
            opt.outputFolder = value;
            opt.bOutputGiven = true;
        } else if ((taken = TakeValue("--root", argc, argv, i, value)) != 0) {
            if (taken < 0)
                return missing("--root");
            if (value.empty()) {
                error = "--root needs a non-empty value";
                return CommandLineAction::BadUsage;
            }
            opt.bRootForm = true;
            opt.root = value;
        } else if ((taken = TakeShortValue('j', false, argc, argv, i, value)) != 0 ||
                   (taken = TakeValue("--jobs", argc, argv, i, value)) != 0) {
            if (taken < 0)
                return missing(arg.c_str());
            if (!ParseCount(value, opt.jobs)) {
                error = "--jobs needs a number from 1, not \"" + value + "\"";
                return CommandLineAction::BadUsage;
            }
            bJobsGiven = true;
        } else if ((taken = TakeValue("--pages", argc, argv, i, value)) != 0) {
            if (taken < 0)
                return missing("--pages");
            std::string why;
            if (!ParsePageRanges(value, opt.pages, why)) {
                error = "--pages: " + why;
                return CommandLineAction::BadUsage;
            }
        } else if ((taken = TakeValue("--password-file", argc, argv, i, value)) != 0) {
            if (taken < 0)
                return missing("--password-file");
            opt.passwordFile = value;
            bPasswordFileGiven = true;
        } else if ((taken = TakeValue("--password", argc, argv, i, value)) != 0) {
            if (taken < 0)
                return missing("--password");
            opt.password = value;
            opt.bPasswordGiven = true;
        } else if ((taken = TakeValue("--files-from", argc, argv, i, value)) != 0) {
            if (taken < 0)
                return missing("--files-from");
            if (value.empty()) {
                error = "--files-from needs a non-empty value";
                return CommandLineAction::BadUsage;
            }
            opt.filesFrom = value;
            opt.bFilesFromGiven = true;
        } else if ((taken = TakeValue("--png-level", argc, argv, i, value)) != 0) {
            if (taken < 0)
                return missing("--png-level");
            if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
                error = "--png-level needs a level from 0 to 9, not \"" + value + "\"";
                return CommandLineAction::BadUsage;
            }
            opt.pngLevel = value[0] - '0';
        } else if ((taken = TakeValue("--timeout", argc, argv, i, value)) != 0) {
            if (taken < 0)
                return missing("--timeout");
            if (!ParseSeconds(value, opt.timeoutSeconds)) {
                error = "--timeout needs a number of seconds above 0, not \"" + value + "\"";
                return CommandLineAction::BadUsage;
            }
        } else {
            // The argument may carry a password ("--pasword=secret"): name only its option part.
            error = "unknown option " + arg.substr(0, arg.find('='));
            return CommandLineAction::BadUsage;
        }
    }
    if (bHelp)
        return CommandLineAction::Help;
    if (bVersion)
        return CommandLineAction::Version;
    if (opt.bPasswordGiven && bPasswordFileGiven) {
        error = "--password and --password-file exclude each other";
        return CommandLineAction::BadUsage;
    }
    opt.bPasswordGiven = opt.bPasswordGiven || bPasswordFileGiven;
    if (opt.bRootForm) {
        const char* conflict = opt.bOutputGiven      ? "-o"
                               : opt.bSubFolders     ? "--subfolders"
                               : opt.bMirror         ? "--mirror"
                               : opt.bRecursive      ? "--recursive"
                               : opt.bFilesFromGiven ? "--files-from"
                               : bJobsGiven          ? "--jobs"
                                                     : nullptr;
        if (conflict) {
            error = std::string("--root exports one document; ") + conflict + " does not apply";
            return CommandLineAction::BadUsage;
        }
        if (opt.inputs.size() != 1) {
            error = opt.inputs.empty()
                        ? "no INPUT.pdf given"
                        : "only one input is taken with --root; extra: " + opt.inputs[1];
            return CommandLineAction::BadUsage;
        }
        return CommandLineAction::Run;
    }
    if (opt.bNullSeparated && !opt.bFilesFromGiven) {
        error = "-0 applies to --files-from only";
        return CommandLineAction::BadUsage;
    }
    if (opt.inputs.empty() && !opt.bFilesFromGiven) {
        error = "no INPUT given";
        return CommandLineAction::BadUsage;
    }
    return CommandLineAction::Run;
}

const char* ToolUsage() {
    return kUsage;
}

std::string ToolVersion() {
    return std::string("folinex-export ") + FOLINEX_VERSION + " (Poppler " +
           FOLINEX_POPPLER_VERSION + ")";
}
