/*
 * Turns a command line into a list of export jobs and runs them one after another.
 * RunBatchCommandLine parses the arguments into Options, makes sure of the output folder, expands
 * folder inputs with ListPdfFiles and passes each document through PrepareJob, which hands back
 * the root for its image names. The resulting pairs of input and root go to RunJobs, which exports
 * them in order and writes the status lines. A document that fails or a folder that cannot be read
 * is counted and the run goes on, while bad usage or an unusable output folder ends it before the
 * first export.
 */
#include "BatchCommandLine.h"

#include "CExportProgress.h"
#include "ErrorChannel.h"
#include "ExportDocumentImages.h"
#include "JobRules.h"
#include "PathHelpers.h"
#include "FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kProgram[] = "folinex-export";

const char kUsage[] =
    "Usage: folinex-export [--quiet] [-o OUTPUT_FOLDER] [--subfolders] INPUT...\n"
    "       folinex-export [--quiet] --root OUTPUT_ROOT INPUT.pdf\n"
    "       folinex-export --help | --version\n"
    "\n"
    "Exports the images of every INPUT: a PDF file, or a folder whose *.pdf files (any letter\n"
    "case, not recursive) are taken in sorted order. Each document's images go to\n"
    "OUTPUT_FOLDER/TITLE-NNN.jpg, .pbm or .ppm (TITLE is the file name without extension);\n"
    "with --subfolders to OUTPUT_FOLDER/TITLE/TITLE-NNN.*. A title already used in the same run\n"
    "becomes \"TITLE (2)\", \"TITLE (3)\", ...; files of earlier runs are replaced.\n"
    "\n"
    "  -o OUTPUT_FOLDER  where the images go (default: the current folder; one missing level\n"
    "                    is created)\n"
    "  --subfolders      a sub folder per document\n"
    "  --root ROOT       export the one INPUT.pdf as ROOT-NNN.* (exit status as its export:\n"
    "                    2 when the PDF engine could not be started, 64 bad command line)\n"
    "  --quiet           no engine diagnostics on standard error\n"
    "  --version         print the version (alone on the command line)\n"
    "  --                end of options\n"
    "\n"
    "Standard error gets one line per document, \"Done: INPUT -> ROOT\" or\n"
    "\"Failed: INPUT: REASON\", and a progress line on a terminal.\n"
    "Exit status: 0 every document exported; 1 any failed; 2 bad command line.\n";

struct Options {
    CString strOutputFolder = ".";
    bool bSubFolders = false;
    bool bQuiet = false;
    bool bHelp = false;
    std::vector<CString> inputs;
};

// Parses argv into opt; false (with a message on err) on bad usage.
bool ParseOptions(int argc, const char* const argv[], Options& opt, std::ostream& err) {
    // Once "--" has been seen, later arguments are inputs even when they begin with a dash, so "--
    // -a.pdf" names the file "-a.pdf". A lone "-" and an empty argument count as inputs too.
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (bOptionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            opt.inputs.push_back(argv[i]);
        } else if (arg == "--") {
            bOptionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            opt.bHelp = true;
        } else if (arg == "--subfolders") {
            opt.bSubFolders = true;
        } else if (arg == "--quiet") {
            opt.bQuiet = true;
        } else if (arg == "-o") {
            if (i + 1 >= argc) {
                err << kProgram << ": -o needs a value\n";
                return false;
            }
            // The next argument is consumed as the value whatever it looks like, and the increment
            // keeps the loop from reading it again as an input. When -o is repeated, the last
            // value wins.
            opt.strOutputFolder = argv[++i];
            if (opt.strOutputFolder.IsEmpty()) {
                // An empty folder would become "/" once the separator is added.
                err << kProgram << ": -o needs a non-empty value\n";
                return false;
            }
        } else {
            err << kProgram << ": unknown option " << arg << "\n";
            return false;
        }
    }
    // Help needs no input. Parsing still runs to the end of the line first, so an unknown option
    // beside --help is reported as bad usage.
    if (!opt.bHelp && opt.inputs.empty()) {
        err << kProgram << ": no INPUT given\n";
        return false;
    }
    return true;
}

// Draws "[k/N] name: page p/P" over itself on a terminal.
class CTerminalProgress : public CExportProgress {
public:
    CTerminalProgress(std::ostream& err, int index, int count, const CString& name)
        : m_err(err), m_nIndex(index), m_nCount(count), m_strName(name) {}
    void OnDocumentPages(int pageCount) override {
        // The page count must arrive before the first OnPageDone, because Draw prints it as the
        // total. Drawing page 0 shows the line before any page is finished.
        m_nPages = pageCount;
        Draw(0);
    }
    void OnPageDone(int pageNumber) override { Draw(pageNumber); }

private:
    void Draw(int page) {
        // The carriage return goes back to the start of the line and the escape sequence erases
        // it, so a shorter text leaves no remains of a longer one. No newline ends the line, hence
        // the explicit flush.
        m_err << "\r\033[K[" << m_nIndex << "/" << m_nCount << "] " << m_strName.GetString()
              << ": page " << page << "/" << m_nPages << std::flush;
    }
    std::ostream& m_err;
    int m_nIndex;
    int m_nCount;
    CString m_strName;
    int m_nPages = 0;
};

// Why the export of inputPath failed with result, in a few words for the status line.
std::string FailureReason(const CString& inputPath, int result) {
    // Only result 2 explains itself. For other failures the input is examined again after the
    // export, from the most basic obstacle to the least: it cannot be looked up, it is a folder,
    // it cannot be read. The folder test comes before access() because a folder can pass a read
    // check. What is left gets the general sentence.
    if (result == 2)
        return "the PDF engine could not be started";
    struct stat st;
    if (stat(inputPath, &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "is a folder";
    if (access(inputPath, R_OK) != 0)
        return std::strerror(errno);
    return "cannot be read as a PDF document, or an image file could not be written";
}

// One document that passed PrepareJob. Dropped documents get no Job, so the N in the "[k/N]"
// progress counts only the documents that are really attempted.
struct Job {
    CString strInput;
    CString strRoot;
};

// Exports each job, writing its status line; returns the number of documents that failed.
int RunJobs(const std::vector<Job>& jobs, std::ostream& err, bool bTerminal) {
    int failed = 0;
    const int count = static_cast<int>(jobs.size());
    for (int i = 0; i < count; ++i) {
        const Job& job = jobs[static_cast<size_t>(i)];
        int result;
        if (bTerminal) {
            // A fresh progress object for each document starts its page total at 0 again; i + 1
            // makes the shown index start at 1.
            CTerminalProgress progress(err, i + 1, count, job.strInput);
            result = ExportDocumentImages(job.strInput, job.strRoot, &progress);
            // Erases the progress line so that the status line starts on an empty one.
            err << "\r\033[K";
        } else {
            result = ExportDocumentImages(job.strInput, job.strRoot);
        }
        // The export's own lines on standard output come first.
        std::fflush(stdout);
        if (result == 0) {
            err << "Done: " << job.strInput.GetString() << " -> " << job.strRoot.GetString()
                << "\n";
        } else {
            ++failed;
            err << "Failed: " << job.strInput.GetString() << ": "
                << FailureReason(job.strInput, result) << "\n";
        }
    }
    err << std::flush;
    return failed;
}

} // namespace

// Stops at "--" because a later "--root" is then an input name. The length 7 covers "--root=" with
// its equals sign, so "--rootx" does not match and is left for ParseOptions to reject as unknown.
bool IsRootFormCommandLine(int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--root") == 0 || std::strncmp(argv[i], "--root=", 7) == 0)
            return true;
    }
    return false;
}

int RunBatchCommandLine(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
                        bool bTerminal) {
    Options opt;
    if (!ParseOptions(argc, argv, opt, err)) {
        err << "Try 'folinex-export --help'.\n";
        return 2;
    }
    if (opt.bHelp) {
        out << kUsage;
        return 0;
    }
    pdfobjects::SetErrorsQuiet(opt.bQuiet);

    // Counts unreadable folders and dropped documents here, and failed exports further down.
    int failed = 0;
    // As in the dialog: one missing level of the output folder is created.
    CreateDirectoryA(opt.strOutputFolder, nullptr);
    // The result of the creation is not looked at, since it also fails when the folder already
    // exists; this check decides instead.
    if (!IsPathAccessible(opt.strOutputFolder)) {
        err << kProgram << ": the output folder " << opt.strOutputFolder.GetString()
            << " does not exist and cannot be created\n";
        return 1;
    }
    // The job is built completely before the first export, as the dialog does.
    std::vector<Job> jobs;
    // Shared by all inputs of the run: with -o out, a/x.pdf gets the root "out/x" and b/x.pdf then
    // gets "out/x (2)". The same file given twice is likewise exported under two names.
    std::set<CString> takenRoots;
    auto addDocument = [&](const CString& input) {
        CString root;
        // A bare file name has no separator, and so no title: name it from the current folder.
        const CString titlePath = input.Find(PATH_SEPARATOR) < 0 ? "./" + input : input;
        if (PrepareJob(opt.strOutputFolder, titlePath, opt.bSubFolders, takenRoots, root) ==
            JobPreparation::Ready) {
            // The job keeps the input as given; the "./" form serves only to find the title and
            // does not appear in the status lines.
            jobs.push_back({input, root});
        } else {
            ++failed;
            err << "Failed: " << input.GetString() << ": cannot create its sub folder in "
                << opt.strOutputFolder.GetString() << "\n";
        }
    };
    for (const CString& input : opt.inputs) {
        struct stat st;
        // A path that cannot be looked up takes the else branch and becomes a job like a file, so
        // its failure is reported by RunJobs together with the other documents.
        if (stat(input, &st) == 0 && S_ISDIR(st.st_mode)) {
            CStringArray files;
            if (!ListPdfFiles(input, files)) {
                // Saved before anything is written to err, because stream output may change errno.
                const int error = errno;
                ++failed;
                err << "Failed: " << input.GetString()
                    << ": cannot read folder: " << std::strerror(error) << "\n";
                continue;
            }
            for (INT_PTR k = 0; k < files.GetSize(); ++k)
                addDocument(files[k]);
        } else {
            addDocument(input);
        }
    }
    failed += RunJobs(jobs, err, bTerminal);
    // The count is reduced to 0 or 1, since an exit status keeps only its low eight bits and 256
    // failures would otherwise read as success.
    return failed ? 1 : 0;
}
