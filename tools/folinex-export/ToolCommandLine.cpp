/*
 * Keeps the table of options and makes from it both the parser and the help text. The parser walks
 * the arguments once, finds each option's row by name or letter and lets the row's function check
 * and store the value. Combinations are judged only after the walk, so they do not depend on the
 * order typed. On the way it notes which options were given and which of them change the files,
 * and joins the latter into a key. The help prints the same rows in the same order, so an option
 * added to the table is parsed and documented at once.
 */
#include "ToolCommandLine.h"

#include "ImageName.h"
#include "PageRanges.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace {

// --help is wrapped to this many columns; option help starts at column kHelpColumn.
constexpr size_t kUsageWidth = 80;
constexpr size_t kHelpColumn = 24;

// Printed as it stands, not through AppendWrapped, so its line breaks and alignment are set by
// hand and must fit the width.
const char kUsageLines[] = "Usage: folinex-export [OPTION]... [-o OUTPUT_FOLDER] INPUT...\n"
                           "       folinex-export [OPTION]... --root OUTPUT_ROOT INPUT.pdf\n"
                           "       folinex-export --merge [--report FILE] REPORT...\n"
                           "       folinex-export --help | --version\n";

// Paragraphs before and after the options, wrapped like the option help.
const char* const kIntro[] = {
    "Writes every image that the pages of each PDF document draw (page content, then annotation "
    "appearances) as TITLE-NNN.jpg (JPEG data as stored), TITLE-NNN.pbm (1-bit images and "
    "stencil masks) or TITLE-NNN.ppm (everything else, as 8-bit RGB), numbered from 000 for each "
    "document. TITLE is the file name without its extension (the file name, or \"document\", "
    "when that is empty or starts with '-', ' ' or '.'). A title already used in the same run "
    "becomes \"TITLE (2)\", \"TITLE (3)\", ...; files of earlier runs are replaced. An INPUT is a "
    "PDF file or a folder, whose *.pdf files (any letter case) are taken in sorted order; the "
    "same file given twice is exported once.",
};
const char* const kEpilogue[] = {
    "Standard output carries only what --list or --json ask for. Standard error gets one line "
    "per document: \"Done: INPUT -> ROOT (N images: ...)\", \"Done with problems: ...\" when "
    "pages failed, \"Failed: INPUT: REASON\", or \"Listed: INPUT (N images)\" with --list; and a "
    "progress line on a terminal. SIGINT or SIGTERM stops after the image in progress is "
    "removed; a second one stops at once.",
    "Exit status: 0 every document exported; 1 some document or image failed; 2 bad command line "
    "(or an output folder, password file or list file that cannot be used); 3 the PDF engine "
    "could not start; 4 (--merge) a share missing, given twice, cut short or of another list; "
    "130 or 143 stopped by SIGINT or SIGTERM.",
};

// Accepts 1 to 999999. The limit of six digits keeps atoi within int, and the digit test refuses
// signs, spaces and fractions. "0" is refused only by the last line, after value has been set to
// 0.
bool ParseCount(const std::string& text, int& value) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= 1;
}

// The character test comes first because strtod alone would also take "inf", "nan", exponents,
// hexadecimal and leading spaces.
bool ParseSeconds(const std::string& text, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // Text that strtod leaves over means a malformed number: "1.2.3" stops at the second dot, and
    // "." converts nothing at all. The value must be above 0 and at most 1e9.
    return errno == 0 && *end == '\0' && value > 0 && value <= 1e9;
}

// A value that must not be empty (an empty folder would become "/" once a separator is added).
bool NonEmpty(const std::string& value, std::string& error) {
    if (value.empty())
        error = "needs a non-empty value";
    return !value.empty();
}

using Options = ToolOptions;
using Files = ToolOption::Files;
using Text = const std::string&;

// Section headings of the help. ToolUsage prints one whenever a row's section differs from the row
// before, so the rows of a section must stay together in the table.
const char kWhere[] = "Where the images go";
const char kWhat[] = "What to export";
const char kHow[] = "How images are written";
const char kPrint[] = "What to print";

// A row with a null value name is a flag, and the parser refuses a value for it. The function
// returns true when the value is taken; otherwise it returns false with the reason in its last
// argument. Hence the odd shapes below: a flag returns the true it assigns, --no-rescue negates
// the false it assigns, and the comma expressions store only after NonEmpty agreed. The order of
// the rows is visible in the help and in filesKey. A row marked Files::Change takes part in that
// key.
const std::vector<ToolOption> kOptions = {
    {kWhere, 'o', "--output", "FOLDER",
     "the output folder (default: the current folder); missing levels are created",
     [](Options& o, Text v, std::string& e) { return NonEmpty(v, e) && (o.outputFolder = v, true); },
     "ExportOptions::fenceFolder", Files::Same},
    {kWhere, 0, "--subfolders", nullptr, "a sub folder FOLDER/TITLE/ per document",
     [](Options& o, Text, std::string&) { return o.bSubFolders = true; },
     "", Files::Same},
    {kWhere, 0, "--mirror", nullptr,
     "each document into FOLDER's copy of its own folder: relative to the INPUT folder it was "
     "found under (in/a/x.pdf -> FOLDER/a/x-NNN.*), or, for a file given by name, to the current "
     "folder (its absolute path without the leading '/' when it lies outside)",
     [](Options& o, Text, std::string&) { return o.bMirror = true; },
     "", Files::Same},
    {kWhere, 0, "--clean", nullptr,
     "after a document is exported (done, or with problems), remove the files ROOT-NNN.jpg, "
     ".pbm, .ppm, .png, .jp2, .j2k and .tif beside its images that this run did not write (an "
     "earlier run's)",
     [](Options& o, Text, std::string&) { return o.bClean = true; },
     "", Files::Same},
    {kWhere, 0, "--root", "OUTPUT_ROOT",
     "the single-document form: the one INPUT.pdf as OUTPUT_ROOT-NNN.*; the folder of "
     "OUTPUT_ROOT must exist",
     [](Options& o, Text v, std::string& e) {
         // The flag, not the text, is what selects the single-document checks in
         // ParseToolCommandLine.
         return NonEmpty(v, e) && (o.root = v, o.bRootForm = true);
     },
     "", Files::Same},
    {kWhere, 0, "--tar", "FILE",
     "write the files into the tar archive FILE (\"-\": standard output) in place of a folder, "
     "with the names (below the output folder) and bytes a folder run writes, document by "
     "document in input order, the same for every -j; a document is reported once its files are "
     "in the archive",
     [](Options& o, Text v, std::string& e) { return NonEmpty(v, e) && (o.tarFile = v, true); },
     "", Files::Same},

    {kWhat, 'r', "--recursive", nullptr,
     "search folders in their sub folders too (symbolic links to folders are followed, each "
     "folder once)",
     [](Options& o, Text, std::string&) { return o.bRecursive = true; },
     "", Files::Same},
    {kWhat, 0, "--files-from", "FILE", "read INPUTs from FILE, one per line (\"-\": standard input)",
     [](Options& o, Text v, std::string& e) {
         // Sets a flag besides the name, because this option makes a command line without any
         // INPUT valid and is needed for -0.
         return NonEmpty(v, e) && (o.filesFrom = v, o.bFilesFromGiven = true);
     },
     "", Files::Same},
    {kWhat, '0', "--null", nullptr, "--files-from entries end with a NUL byte, not a line feed",
     [](Options& o, Text, std::string&) { return o.bNullSeparated = true; },
     "", Files::Same},
    {kWhat, 0, "--title", "NAME",
     "the title of the document read from standard input, given as the INPUT \"-\" (default: "
     "stdin)",
     [](Options& o, Text v, std::string& e) {
         // The title serves as a name below the output folder, so it must be one plain path
         // component: empty, ".", ".." and anything with a slash are refused.
         if (v.empty() || v.find('/') != std::string::npos || v == "." || v == "..") {
             e = "needs a name without '/', not \"" + v + "\"";
             return false;
         }
         o.title = v;
         return o.bTitleGiven = true;
     },
     "", Files::Same},
    {kWhat, 0, "--pages", "RANGES",
     "only these pages, e.g. 1-3,7,10- (numbering still starts at 000); a range past the last "
     "page ends there, one that starts past it fails that document",
     [](Options& o, Text v, std::string& e) {
         std::string why;
         if (ParsePageRanges(v, o.pages, why))
             return true;
         // The leading colon tells the parser to join the reason without a space, which gives
         // "--pages: ..." where other messages read "--timeout needs ...".
         e = ": " + why;
         return false;
     },
     "ExportOptions::pages", Files::Change},
    {kWhat, 0, "--password", "PASSWORD",
     "the user password of encrypted documents (visible to other users in the process list: "
     "prefer --password-file)",
     [](Options& o, Text v, std::string&) { return o.password = v, o.bPasswordGiven = true; },
     "ExportOptions::password", Files::Same},
    {kWhat, 0, "--password-file", "FILE", "the password is FILE's first line",
     [](Options& o, Text v, std::string& e) {
         return NonEmpty(v, e) && (o.passwordFile = v, o.bPasswordGiven = true);
     },
     "ExportOptions::password", Files::Same},
    {kWhat, 0, "--timeout", "SECONDS",
     "stop a document after this long (it fails: \"time limit reached\"); its export process is "
     "killed 1.5 s later if it has not stopped",
     [](Options& o, Text v, std::string& e) {
         if (ParseSeconds(v, o.timeoutSeconds))
             return true;
         e = "needs a number of seconds above 0, not \"" + v + "\"";
         return false;
     },
     "ExportOptions::timeLimitSeconds", Files::Same},
    {kWhat, 0, "--max-memory", "MiB",
     "an export process holding more memory is killed, and its document fails: \"ran out of "
     "memory\" (default 4096; 0: no limit)",
     [](Options& o, Text v, std::string& e) {
         // Zero is taken before ParseCount, which refuses it. Only the exact text "0" means no
         // limit; "00" ends in the error below.
         if (v == "0") {
             o.maxMemoryMiB = 0;
             return true;
         }
         if (ParseCount(v, o.maxMemoryMiB))
             return true;
         e = "needs a number of MiB, not \"" + v + "\"";
         return false;
     },
     "", Files::Same},
    {kWhat, 0, "--shard", "K/N",
     "export only the K-th of N shares of the documents (K from 0 to N-1): document i of the "
     "collected list (from 0) is in share i mod N; output names are decided over the whole "
     "list, so N runs write the files of one run; K \"auto\" reads it from SLURM_ARRAY_TASK_ID "
     "or JOB_COMPLETION_INDEX",
     [](Options& o, Text v, std::string& e) {
         const size_t slash = v.find('/');
         const bool bAuto = v.compare(0, 5, "auto/") == 0;
         // These start values fail the range test below, so a malformed text needs no error path
         // of its own.
         int k = -1, n = 0;
         // Wants digits or "auto" before the slash and only digits after it, with at most six
         // characters on each side so that atoi cannot overflow. For "3/8" slash is 1, the first
         // non-digit is at 1 too, and k and n become 3 and 8. "3/" fails because nothing follows
         // the slash, "3/8/2" because of the second slash.
         if (slash != std::string::npos && slash > 0 &&
             (bAuto || v.find_first_not_of("0123456789") == slash) && slash + 1 < v.size() &&
             v.find_first_not_of("0123456789", slash + 1) == std::string::npos &&
             slash <= 6 && v.size() - slash - 1 <= 6) {
             // With auto the 0 is a placeholder that passes the range test; bShardAuto records
             // that the real number is still to be found.
             k = bAuto ? 0 : std::atoi(v.c_str());
             n = std::atoi(v.c_str() + slash + 1);
         }
         // K counts from 0, so "7/8" is the last of eight shares and "8/8" is refused.
         if (n < 1 || k < 0 || k >= n) {
             e = "needs K/N with K from 0 to N-1 (or auto/N), not \"" + v + "\"";
             return false;
         }
         o.shard = k;
         o.shardCount = n;
         o.bShardAuto = bAuto;
         return true;
     },
     "", Files::Same},
    {kWhat, 0, "--resume", "REPORT",
     "do not export again the documents that REPORT, an earlier --json report, records as done "
     "(or with problems) when their input's path, size and modification time, their output root, "
     "the kind of their files and the options that change them are the same and those files are "
     "still there; their lines are repeated in this report, marked \"resumed\"",
     [](Options& o, Text v, std::string& e) {
         return NonEmpty(v, e) && (o.resumeReport = v, true);
     },
     "", Files::Same},
    {kWhat, 0, "--unique", nullptr,
     "write each image object of a document once, at its first draw; its later draws (on other "
     "pages, in forms and patterns) are only reported, with the file of the first (inline images "
     "are always written)",
     [](Options& o, Text, std::string&) { return o.bUnique = true; },
     "ExportOptions::bUniqueImages", Files::Change},
    {kWhat, 0, "--no-rescue", nullptr,
     "do not rescue the images of a damaged document (cut short, with pages missing, or with "
     "engine errors on a page): by default the image objects no page reached are written after "
     "the drawn ones",
     [](Options& o, Text, std::string&) { return !(o.bRescue = false); },
     "ExportOptions::bRescue", Files::Change},

    {kWhat, 0, "--min-size", "WxH",
     "write no image narrower than W or lower than H samples (icons, rules): its record says "
     "\"skipped\": \"small\" and it takes no number, so the files stay consecutive",
     [](Options& o, Text v, std::string& e) {
         const size_t x = v.find('x');
         int w = 0, h = 0;
         // One x with one to six digits on each side: "32x32" has it at 2 and leaves two digits
         // after it. Both find_first_not_of calls are needed, one for the part up to the x and one
         // for the rest, which also refuses a second x.
         const bool bDigits = x != std::string::npos && x > 0 && x <= 6 && x + 1 < v.size() &&
                              v.size() - x - 1 <= 6 &&
                              v.find_first_not_of("0123456789") == x &&
                              v.find_first_not_of("0123456789", x + 1) == std::string::npos;
         if (bDigits) {
             w = std::atoi(v.c_str());
             h = std::atoi(v.c_str() + x + 1);
         }
         // One side may be 0, as in "0x10", which leaves a limit on the other; "0x0" would limit
         // nothing and is refused.
         if (!bDigits || (w == 0 && h == 0)) {
             e = "needs WIDTHxHEIGHT in samples (e.g. 32x32), not \"" + v + "\"";
             return false;
         }
         o.minWidth = w;
         o.minHeight = h;
         return true;
     },
     "ExportOptions::minWidth", Files::Change},

    {kHow, 0, "--name", "PATTERN",
     "name the files by PATTERN and the extension: {title} the document's title, {page} its page "
     "(0 for a rescued image), {n} the running number (at least 3 digits), {obj} its object "
     "number (0 for an inline image); it must hold {title} and {n}, keep fields apart by a text "
     "that is not only digits, and hold no '/' or \"..\" (default: {title}-{n})",
     [](Options& o, Text v, std::string& e) {
         // The reason from IsGoodNamePattern is put after the quoted pattern, so the message
         // reads: option, pattern, reason.
         if (!IsGoodNamePattern(v, e)) {
             e = "\"" + v + "\" " + e;
             return false;
         }
         // The default pattern is stored as an empty string, the same as when the option is
         // absent.
         o.namePattern = v == kDefaultNamePattern ? "" : v;
         return true;
     },
     "ExportOptions::namePattern", Files::Change},
    {kHow, 0, "--png", nullptr,
     "TITLE-NNN.png in place of .pbm and .ppm, with the same pixels (1-bit grey, or 8-bit RGB); "
     "JPEG data is still written as .jpg",
     [](Options& o, Text, std::string&) {
         // Touches the pixel format only, so a level or alpha choice given earlier on the line is
         // kept.
         o.format.pixels = OutputFormat::Pixels::Png;
         return true;
     },
     "ExportOptions::format.pixels", Files::Change},
    {kHow, 0, "--alpha", nullptr,
     "--png, and an image drawn with a soft mask, an image mask or colour-key ranges becomes one "
     "PNG with an alpha channel (RGBA, or grey and alpha for 1-bit images); its mask is no file "
     "of its own, and a mask of another size is resampled to the image's (nearest sample)",
     [](Options& o, Text, std::string&) { return o.format.bAlpha = true; },
     "ExportOptions::format.bAlpha", Files::Change},
    {kHow, 0, "--png-level", "N",
     "--png at zlib level N: 0 stores, 9 is smallest and slowest (default 1)",
     [](Options& o, Text v, std::string& e) {
         // Exactly one digit, so "10" is refused by its length. The level also selects PNG, which
         // makes a separate --png unnecessary.
         if (v.size() == 1 && v[0] >= '0' && v[0] <= '9') {
             o.format.pixels = OutputFormat::Pixels::Png;
             return o.format.pngLevel = v[0] - '0', true;
         }
         e = "needs a level from 0 to 9, not \"" + v + "\"";
         return false;
     },
     "ExportOptions::format.pngLevel", Files::Change},

    {kHow, 0, "--native", nullptr,
     "the stored encoding where a standard file holds it with the same picture: JPEG 2000 "
     "data as TITLE-NNN.jp2 (a JP2 file) or .j2k (a code stream), CCITT fax data as a "
     "TITLE-NNN.tif TIFF file, a CMYK JPEG with Adobe's marker and inverted inks as its .jpg, "
     "an 8-bit ICC-based grey or RGB image as a .png of its samples with its profile; other "
     "images are written as without it (see the manual page)",
     [](Options& o, Text, std::string&) { return o.format.bNative = true; },
     "ExportOptions::format.bNative", Files::Change},
    {kHow, 0, "--sandbox", "MODE",
     "how each export process is confined: auto (the default), in the sandbox this kernel "
     "offers (Landlock, seccomp), without the parts it lacks, said in one line; require: refuse "
     "to run without both",
     [](Options& o, Text v, std::string& e) {
         // Off is not accepted as a mode here; --no-sandbox sets it. Both write the same field, so
         // the last one given decides.
         if (v == "auto" || v == "require") {
             o.sandbox = v == "auto" ? SandboxMode::Auto : SandboxMode::Require;
             return true;
         }
         e = "needs auto or require, not \"" + v + "\"";
         return false;
     },
     "", Files::Same},
    {kHow, 0, "--no-sandbox", nullptr,
     "run the export processes without a sandbox (for debugging the engine)",
     [](Options& o, Text, std::string&) { return (o.sandbox = SandboxMode::Off, true); },
     "", Files::Same},

    {kPrint, 0, "--list", nullptr,
     "write no file: print one line per image the export would write (page, number, file, kind, "
     "width, height, colour space, bits per component, filters, stored size, inline, stencil "
     "mask, annotation, repeat of an earlier draw with --unique, the mask written as alpha with "
     "--alpha, object, generation, box x0,y0,x1,y1 in points, ppi x,y, skipped, input; \"-\" "
     "for none): aligned under a header on a terminal, else tab-separated; "
     "tab, line end and backslash escaped as \\t, \\n, \\\\",
     [](Options& o, Text, std::string&) { return o.bList = true; },
     "ExportOptions::bListOnly", Files::Same},
    {kPrint, 0, "--json", nullptr,
     "print one JSON object per document as it ends (JSON Lines): input, root, status, reason, "
     "pages, failed pages and every image; a name that is not UTF-8 also as base64 "
     "(input_bytes, root_bytes, file_bytes)",
     [](Options& o, Text, std::string&) { return o.bJson = true; },
     "ExportOptions::bRecordImages", Files::Same},
    {kPrint, 0, "--report", "FILE",
     "write the --json report to FILE, not to standard output: flushed per document to FILE.part "
     "beside it, renamed to FILE when the run ends (a run cut short leaves FILE.part, which "
     "--resume FILE reads too, so --resume FILE --report FILE continues it)",
     [](Options& o, Text v, std::string& e) {
         // Turns JSON on as well, so --report alone is enough for the options that need --json,
         // such as --sha256.
         return NonEmpty(v, e) && (o.reportFile = v, o.bJson = true);
     },
     "ExportOptions::bRecordImages", Files::Same},
    {kPrint, 0, "--merge", nullptr,
     "the INPUTs are the --json reports of the N runs of --shard: check that they are every "
     "share of one list once, print the merged report with one summary (or write it to "
     "--report) and the documents not done, by reason code, on standard error; exit 4 when a "
     "share is missing, given twice, cut short or of another list",
     [](Options& o, Text, std::string&) { return o.bMerge = true; },
     "", Files::Same},
    {kPrint, 0, "--sha256", nullptr,
     "with --json, each written file's SHA-256 in its image record",
     [](Options& o, Text, std::string&) { return o.bSha256 = true; },
     "", Files::Same},
    {kPrint, 'j', "--jobs", "N",
     "export N documents at once in worker processes (default: one per processor); files, lines "
     "and their order are the same for every N",
     [](Options& o, Text v, std::string& e) {
         // The range is that of ParseCount, so 0 is an error and not a request for the default.
         if (ParseCount(v, o.jobs))
             return true;
         e = "needs a number from 1, not \"" + v + "\"";
         return false;
     },
     "", Files::Same},
    {kPrint, 0, "--quiet", nullptr, "no engine diagnostics on standard error",
     [](Options& o, Text, std::string&) { return o.bQuiet = true; },
     "ExportOptions::bQuiet", Files::Same},
    {kPrint, 0, "--verbose", nullptr, "the export's \"Page N:\" announcements on standard error",
     [](Options& o, Text, std::string&) { return o.bVerbose = true; },
     "ExportOptions::announcements", Files::Same},
    {kPrint, 'h', "--help", nullptr, "print this help and exit",
     [](Options&, Text, std::string&) { return true; },
     "", Files::Same},
    {kPrint, 0, "--version", nullptr,
     "print the version of the tool and of Poppler, and the sandbox of the export processes, "
     "and exit",
     [](Options&, Text, std::string&) { return true; },
     "", Files::Same},
    {kPrint, 0, "--", nullptr, "end of options (for inputs whose names start with '-')",
     [](Options&, Text, std::string&) { return true; },
     "", Files::Same},
};

// The options that the single-document form refuses.
const char* const kBatchOnly[] = {"--output",     "--subfolders", "--mirror", "--recursive",
                                  "--files-from", "--jobs",       "--shard"};

// The whole name must match; abbreviations are not known. The pointer refers into the table, which
// lasts as long as the program.
const ToolOption* FindLong(const std::string& name) {
    for (const ToolOption& option : kOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

const ToolOption* FindShort(char letter) {
    // An option without a letter holds 0, which must not count as a letter to compare with.
    for (const ToolOption& option : kOptions)
        if (option.letter != 0 && letter == option.letter)
            return &option;
    return nullptr;
}

// Appends text wrapped to kUsageWidth, each line indented by indent; the first line continues
// what usage already holds up to column first.
void AppendWrapped(std::string& usage, const std::string& text, size_t first, size_t indent) {
    // column counts bytes, and starts at first because the caller has already filled the line that
    // far.
    size_t column = first;
    size_t start = 0;
    bool bLineStarted = false;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t length = end - start;
        // The 1 is the space before the word. At column 64 a word of 15 ends at 80 and stays,
        // while one of 16 would reach 81 and moves down. A break needs a word already on the line,
        // so a word longer than the line stands alone, unbroken, and causes no empty line.
        if (bLineStarted && column + 1 + length > kUsageWidth) {
            usage += "\n" + std::string(indent, ' ');
            column = indent;
            bLineStarted = false;
        }
        if (bLineStarted) {
            usage += ' ';
            ++column;
        }
        usage.append(text, start, length);
        column += length;
        bLineStarted = true;
        start = end + 1;
    }
    usage += '\n';
}

} // namespace

// Lends the table itself, not a copy. It is built before main starts, so the initialiser of a
// global in another source must not call this: it might run first.
const std::vector<ToolOption>& ToolOptionTable() {
    return kOptions;
}

// opt should come in fresh, since inputs and filesKey are appended to. On BadUsage error holds a
// message without the program's name, and opt may already contain the options read before the
// mistake. Help and Version are returned before the checks on combinations.
CommandLineAction ParseToolCommandLine(int argc, const char* const argv[], ToolOptions& opt,
                                       std::string& error) {
    // Filled with the long name whichever form was typed, so -o and --output meet the same checks
    // below.
    std::set<std::string> given; // long names
    std::map<std::string, std::string> changes; // of the options that change the files
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" and an empty argument are inputs too. Options may still follow an input, as
        // the walk goes on.
        if (arg.size() < 2 || arg[0] != '-') {
            opt.inputs.push_back(arg);
            continue;
        }
        // Everything after this mark is an input, even when it starts with '-'. It is caught
        // before the table is searched, so its row serves the help and the completions.
        if (arg == "--") {
            for (++i; i < argc; ++i)
                opt.inputs.push_back(argv[i]);
            break;
        }
        const ToolOption* option = nullptr;
        std::string typed; // the option as written, for messages
        std::string value;
        bool bValueJoined = false;
        if (arg[1] == '-') {
            // The first '=' splits the argument, so a value may contain more of them: "--name=a=b"
            // gives "a=b". Without one, equals is npos and substr returns the whole argument.
            const size_t equals = arg.find('=');
            typed = arg.substr(0, equals);
            option = FindLong(typed);
            bValueJoined = equals != std::string::npos;
            if (bValueJoined)
                value = arg.substr(equals + 1);
        } else {
            // All that follows the letter is its value: "-j4" means 4. Letters cannot be bundled,
            // so "-rh" ends as a value given to -r and is refused.
            typed = arg.substr(0, 2);
            option = FindShort(arg[1]);
            bValueJoined = arg.size() > 2;
            if (bValueJoined)
                value = arg.substr(2);
        }
        if (!option) {
            // Only the option part: the argument may carry a password ("--pasword=secret").
            error = "unknown option " + typed;
            return CommandLineAction::BadUsage;
        }
        // "--png=" is refused as well, because the test is whether a value was joined, not whether
        // it holds anything.
        if (!option->value && bValueJoined) {
            error = typed + " takes no value";
            return CommandLineAction::BadUsage;
        }
        // The next argument is taken whatever it looks like: "-o -x" names the folder "-x".
        // Advancing i keeps it from being read again as an option or input.
        if (option->value && !bValueJoined) {
            if (i + 1 >= argc) {
                error = typed + " needs a value";
                return CommandLineAction::BadUsage;
            }
            value = argv[++i];
        }
        std::string why;
        // typed keeps the form the user wrote, so "-j 0" is reported as: -j needs a number from 1,
        // not "0".
        if (!option->apply(opt, value, why)) {
            error = typed + (why.rfind(":", 0) == 0 ? "" : " ") + why;
            return CommandLineAction::BadUsage;
        }
        // Noted only once the value was accepted; the checks below rely on this set to tell an
        // option that was typed from one left at its default.
        given.insert(option->name);
        // Assigning replaces the text of an earlier use, so the last value counts here as it does
        // in opt. A flag is kept with an empty text.
        if (option->files == Files::Change)
            changes[option->name] = option->value ? "=" + value : "";
    }
    // In the table's order, each once with its last value, so that the same choices give the
    // same key however they were written.
    for (const ToolOption& option : kOptions) {
        // "--png --pages 1-3" and "--pages=1-3 --png" both give "--pages=1-3 --png", because
        // --pages stands first in the table. Moving a row therefore changes the key of the same
        // choices.
        const auto change = changes.find(option.name);
        if (change != changes.end())
            opt.filesKey += (opt.filesKey.empty() ? "" : " ") + change->first + change->second;
    }
    // Comes before the checks on combinations, so --help works without an INPUT and wins over
    // --version. An unknown option or a bad value has already ended the walk above and is still an
    // error.
    if (given.count("--help"))
        return CommandLineAction::Help;
    if (given.count("--version"))
        return CommandLineAction::Version;
    // Merging exports nothing, so it has a closed list of two options in place of the checks
    // below, and returns here. A new option is thus refused with --merge until it is named in this
    // test.
    if (opt.bMerge) {
        for (const std::string& name : given) {
            if (name != "--merge" && name != "--report") {
                error = "--merge takes REPORT files and --report only; " + name + " does not apply";
                return CommandLineAction::BadUsage;
            }
        }
        if (opt.inputs.empty()) {
            error = "--merge needs the REPORT files of the shares";
            return CommandLineAction::BadUsage;
        }
        return CommandLineAction::Run;
    }
    // Asked of given, because both options set the same bPasswordGiven flag and opt alone would
    // not show that both were typed.
    if (given.count("--password") && given.count("--password-file")) {
        error = "--password and --password-file exclude each other";
        return CommandLineAction::BadUsage;
    }
    // These pairs are refused here, before a run starts, so that the request to write nothing is
    // not mixed with one about files on disk.
    if (opt.bClean && opt.bList) {
        error = "--clean does not go with --list, which writes no file";
        return CommandLineAction::BadUsage;
    }
    if (!opt.resumeReport.empty() && opt.bList) {
        error = "--resume does not go with --list, which writes no file";
        return CommandLineAction::BadUsage;
    }
    if (!opt.tarFile.empty()) {
        // The first conflict in this chain is the one reported, and each text is written to follow
        // "--tar does not go with". --output is looked up in given, since the folder in opt does
        // not say whether it was typed.
        const char* clash = opt.bList                  ? "--list, which writes no file"
                            : opt.bClean               ? "--clean, which cleans a folder"
                            : !opt.resumeReport.empty() ? "--resume, which looks at a folder"
                            : opt.bRootForm            ? "--root, which names a folder"
                            : given.count("--output")  ? "--output: the archive is the output"
                            : opt.tarFile == "-" && opt.bJson
                                ? "--json on standard output, which carries the archive"
                                : nullptr;
        if (clash) {
            error = std::string("--tar does not go with ") + clash;
            return CommandLineAction::BadUsage;
        }
    }
    // bJson is also set by --report, so digests can go to a report file without --json being
    // typed.
    if (opt.bSha256 && !opt.bJson) {
        error = "--sha256 applies to --json only";
        return CommandLineAction::BadUsage;
    }
    // This form returns on its own and never reaches the checks below, so an option it has to
    // refuse must be listed in kBatchOnly.
    if (opt.bRootForm) {
        for (const char* name : kBatchOnly) {
            if (given.count(name)) {
                error = std::string("--root exports one document; ") + name + " does not apply";
                return CommandLineAction::BadUsage;
            }
        }
        // Asked before the count, so that a single "-" gets a message that says what to do.
        if (opt.inputs.size() == 1 && opt.inputs[0] == "-") {
            error = "--root exports a file; give standard input without --root";
            return CommandLineAction::BadUsage;
        }
        // With more than one input the message names the second, which is the first one too many.
        if (opt.inputs.size() != 1) {
            error = opt.inputs.empty()
                        ? "no INPUT.pdf given"
                        : "only one input is taken with --root; extra: " + opt.inputs[1];
            return CommandLineAction::BadUsage;
        }
        return CommandLineAction::Run;
    }
    // Found wherever it was given, even after "--", since both ways end in the same list of
    // inputs.
    const bool bStdin = std::count(opt.inputs.begin(), opt.inputs.end(), "-") > 0;
    // The list of inputs and a document cannot both come from one stream, as the first reader
    // would use it up.
    if (bStdin && opt.bFilesFromGiven && opt.filesFrom == "-") {
        error = "standard input is read once: \"-\" and --files-from - exclude each other";
        return CommandLineAction::BadUsage;
    }
    if (opt.bTitleGiven && !bStdin) {
        error = "--title applies to the INPUT \"-\" only";
        return CommandLineAction::BadUsage;
    }
    // The separator means nothing without a list to read, so it is an error and not ignored.
    if (opt.bNullSeparated && !opt.bFilesFromGiven) {
        error = "-0 applies to --files-from only";
        return CommandLineAction::BadUsage;
    }
    // With --files-from the list may be the only source of inputs. Its content is not read here,
    // so an empty list is not noticed at this point.
    if (opt.inputs.empty() && !opt.bFilesFromGiven) {
        error = "no INPUT given";
        return CommandLineAction::BadUsage;
    }
    return CommandLineAction::Run;
}

// Joins the fixed usage lines, the introduction, the options under their headings and the closing
// paragraphs, with an empty line before each paragraph and heading. The text has no trace of the
// terminal's real width.
std::string ToolUsage() {
    std::string usage = kUsageLines;
    for (const char* paragraph : kIntro) {
        usage += '\n';
        AppendWrapped(usage, paragraph, 0, 0);
    }
    const char* section = nullptr;
    for (const ToolOption& option : kOptions) {
        // Compares the text of the headings, and the null pointer makes the first row print its
        // heading too.
        if (!section || std::strcmp(section, option.section) != 0) {
            section = option.section;
            usage += std::string("\n") + section + ":\n";
        }
        std::string label = "  ";
        if (option.letter)
            label += std::string("-") + option.letter + ", ";
        label += option.name;
        if (option.value)
            label += std::string(" ") + option.value;
        usage += label;
        // Two spaces at least must part the label from its help. "  -o, --output FOLDER" has 21
        // characters and is padded by 3; "  --password-file FILE" has 22 and just fits. From 23 on
        // the help starts on the next line, at the same column.
        if (label.size() + 2 > kHelpColumn) {
            usage += "\n" + std::string(kHelpColumn, ' ');
        } else {
            usage += std::string(kHelpColumn - label.size(), ' ');
        }
        // Both branches above leave the line filled to kHelpColumn, which is why it is passed as
        // the starting column as well as the indent.
        AppendWrapped(usage, option.help, kHelpColumn, kHelpColumn);
    }
    for (const char* paragraph : kEpilogue) {
        usage += '\n';
        AppendWrapped(usage, paragraph, 0, 0);
    }
    return usage;
}

// The two versions are macros set by the build, while the sandbox line is asked for at run time.
// The result is two parts on separate lines, without a line end added after the second.
std::string ToolVersion() {
    return std::string("folinex-export ") + FOLINEX_VERSION + " (Poppler " +
           FOLINEX_POPPLER_VERSION + ")\nsandbox: " + WorkerSandboxDescription();
}
