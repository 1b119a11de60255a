// folinex-export: the headless batch export, for scripts, servers and benchmarks.
//   folinex-export [--quiet] [-o OUTPUT_FOLDER] [--subfolders] INPUT...   (batch/jobs)
//   folinex-export --root OUTPUT_ROOT INPUT.pdf                            (below)
//   folinex-export --version                                               (below)
// The single-document form's exit status: ExportDocumentImages's result (0 all written,
// 1 failed, 2 engine not started), or 64 for a bad command line.
#include <BatchCommandLine.h>
#include <ErrorChannel.h>
#include <ExportDocumentImages.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

#ifndef FOLINEX_VERSION
#define FOLINEX_VERSION "0"
#endif

namespace {
constexpr int kUsageError = 64;

const char kUsage[] =
    "Usage: folinex-export [--quiet] --root OUTPUT_ROOT INPUT.pdf\n"
    "       folinex-export --help | --version\n"
    "\n"
    "Writes every image that the pages of INPUT.pdf draw (page content, then annotation\n"
    "appearances) as OUTPUT_ROOT-NNN.jpg (JPEG data as stored), OUTPUT_ROOT-NNN.pbm (1-bit\n"
    "images and stencil masks) or OUTPUT_ROOT-NNN.ppm (everything else, as 8-bit RGB),\n"
    "numbered from 000. Existing files of those names are replaced; the folder of\n"
    "OUTPUT_ROOT must exist.\n"
    "\n"
    "  --root OUTPUT_ROOT  path prefix of the image files, e.g. out/report\n"
    "  --quiet             do not write diagnostics to standard error\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "  --                  end of options (for an input whose name starts with '-')\n"
    "\n"
    "Standard output gets \"Page N:\" per page and \"exception - TEXT\" when the document fails.\n"
    "Exit status: 0 every image written; 1 the document failed or an image file could not be\n"
    "written; 2 the PDF engine could not be started; 64 bad command line.\n";

int UsageError(const char* message, const char* argument) {
    std::fprintf(stderr, "folinex-export: %s%s%s\nTry 'folinex-export --help'.\n", message,
                 argument ? " " : "", argument ? argument : "");
    return kUsageError;
}
} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("folinex-export " FOLINEX_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (!IsRootFormCommandLine(argc, argv))
        return RunBatchCommandLine(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);

    const char* root = nullptr;
    const char* input = nullptr;
    bool bQuiet = false;
    bool bOptions = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (bOptions && std::strcmp(arg, "--") == 0) {
            bOptions = false;
        } else if (bOptions && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (bOptions && std::strcmp(arg, "--quiet") == 0) {
            bQuiet = true;
        } else if (bOptions && std::strcmp(arg, "--root") == 0) {
            if (i + 1 >= argc)
                return UsageError("--root needs a value", nullptr);
            root = argv[++i];
        } else if (bOptions && std::strncmp(arg, "--root=", 7) == 0) {
            root = arg + 7;
        } else if (bOptions && arg[0] == '-' && arg[1] != '\0') {
            return UsageError("unknown option", arg);
        } else if (input) {
            return UsageError("only one input is taken; extra:", arg);
        } else {
            input = arg;
        }
    }
    if (!input)
        return UsageError("no INPUT.pdf given", nullptr);
    if (!root || !*root)
        return UsageError("no --root OUTPUT_ROOT given", nullptr);

    pdfobjects::SetErrorsQuiet(bQuiet);
    int result = ExportDocumentImages(input, root);
    // The export leaves its last line open; close it for a terminal.
    if (isatty(STDOUT_FILENO))
        std::fputc('\n', stdout);
    std::fflush(stdout);
    return result;
}
