// The pure parts of folinex-export: page ranges, the command line, path lists, mirrored
// folders, input collection, the job plan, status lines from outcome records, the JSON report
// and the worker encoding, and the listing.
#include "Base64Text.h"
#include "ImageListing.h"
#include "InputCollection.h"
#include "JobPlan.h"
#include "OutcomeJson.h"
#include "StatusLine.h"
#include "PageRanges.h"
#include "TempDir.h"
#include "ToolCommandLine.h"
#include "Unprivileged.h"
#include "WorkerWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Calls the parts of the tool directly, without starting it, and compares what they return with
// values written out in full. Many tests walk a table whose rows hold an input, the expected
// result and a reason that is printed on failure. Small helpers flatten a result into text, such
// as 2:0 for an open page range, so that one comparison checks a whole list. Image and Written
// build outcome records by hand, which the tests of the status line, the report, the worker
// encoding and the listing then adjust. Tests that need files make them in a TempDir, and those
// about denied access run their checks through RunAsUnprivileged.
std::string RangesText(const std::vector<PageRange>& ranges) {
    std::string text;
    for (const PageRange& r : ranges)
        text += (text.empty() ? "" : " ") + std::to_string(r.first) + ":" + std::to_string(r.last);
    return text;
}

// Accepted rows give ranges in ascending order without overlap. In "1-3,2-5,6" the first two
// overlap and become 1 to 5, and 6 follows directly, so one range 1:6 is left. In "4-,2,9" page 9
// disappears into the open range from 4. The two longest numbers sit on either side of the limit
// of a 32-bit int: 2147483647 is taken and 2147483648 is refused.
TEST(PageRanges, ParsedSortedAndMerged) {
    const struct {
        const char* text;
        const char* ranges; // first:last, 0 = to the end; empty: refused
        const char* reason;
    } rows[] = {
        {"1-3,7,10-", "1:3 7:7 10:0", "the three forms"},
        {"7,1-3", "1:3 7:7", "document order"},
        {"1-3,2-5,6", "1:6", "overlapping and adjacent merge"},
        {"4-,2,9", "2:2 4:0", "an open range takes all after it"},
        {"5-5", "5:5", "a one-page range"},
        {"2147483647", "2147483647:2147483647", "the largest page"},
        {"", "", "empty"},
        {"0", "", "pages count from 1"},
        {"3-1", "", "reversed"},
        {"1,,2", "", "empty item"},
        {"1-3,", "", "trailing comma"},
        {"-3", "", "no first page"},
        {"1 - 3", "", "blanks"},
        {"a", "", "not a number"},
        {"2147483648", "", "too large"},
    };
    for (const auto& row : rows) {
        // The list starts with a range that no row expects, so a parser that added to the list
        // instead of replacing it would fail the accepted rows.
        std::vector<PageRange> ranges{{9, 9}};
        std::string error;
        const bool bOk = ParsePageRanges(row.text, ranges, error);
        EXPECT_EQ(bOk, *row.ranges != '\0') << row.reason;
        if (bOk)
            EXPECT_EQ(RangesText(ranges), row.ranges) << row.reason;
        else
            EXPECT_NE(error.find("bad page range"), std::string::npos) << row.reason << error;
    }
}

// Builds the argument list as main would get it, with the program name first. The name goes in
// before the pointers are taken, since an insertion can move the strings. args is a copy of its
// own and lives until the parser returns. No null pointer ends the list, so the count alone bounds
// it.
CommandLineAction Parse(std::vector<std::string> args, ToolOptions& opt, std::string& error) {
    args.insert(args.begin(), "folinex-export");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return ParseToolCommandLine(static_cast<int>(argv.size()), argv.data(), opt, error);
}

// Each row must be refused as bad usage, with a message that names the option at fault. The rows
// cover missing and empty values, numbers out of range, values given to options that take none,
// and options that exclude or need each other. With --shard 3/3 the share is out of range, because
// shares count from 0 and the last of three is 2. Letters do not combine either: -rv is read as -r
// with a value.
TEST(ToolCommandLine, BadUsageTable) {
    const struct {
        std::vector<std::string> args;
        // Part of the message is enough, so the wording around it can change without touching the
        // table.
        const char* errorPart;
    } rows[] = {
        {{}, "no INPUT given"},
        {{"-o"}, "-o needs a value"},
        {{"--output="}, "--output needs a non-empty value"},
        {{"-j", "0", "a"}, "-j needs a number from 1, not \"0\""},
        {{"-j-1", "a"}, "-j needs a number from 1, not \"-1\""},
        {{"--jobs=x", "a"}, "--jobs needs a number"},
        {{"a", "--pages", "3-1"}, "--pages: bad page range \"3-1\""},
        {{"a", "--timeout", "0"}, "--timeout needs a number of seconds above 0"},
        {{"a", "--timeout=-1"}, "--timeout needs"},
        {{"a", "--password"}, "--password needs a value"},
        {{"a", "--password=x", "--password-file", "f"}, "exclude each other"},
        {{"--pasword=secret", "a"}, "unknown option --pasword"},
        {{"--root", "r", "a", "b"}, "only one input is taken with --root; extra: b"},
        {{"--root", "r"}, "no INPUT.pdf given"},
        {{"--root", "r", "-o", "out", "a"}, "--output does not apply"},
        {{"--root=r", "-j2", "a"}, "--jobs does not apply"},
        {{"--root", "r", "-r", "a"}, "--recursive does not apply"},
        {{"--json=yes", "a"}, "--json takes no value"},
        {{"-rv", "a"}, "-r takes no value"},
        {{"-psecret", "a"}, "unknown option -p"},
        {{"a", "--password-file="}, "--password-file needs a non-empty value"},
        {{"--root", "r", "--mirror", "a"}, "--mirror does not apply"},
        {{"-0", "a"}, "-0 applies to --files-from only"},
        {{"--sha256", "a"}, "--sha256 applies to --json only"},
        {{"--clean", "--list", "a"}, "--clean does not go with --list"},
        {{"--title", "t", "a"}, "--title applies to the INPUT \"-\" only"},
        {{"--title", "a/b", "-"}, "--title needs a name without '/'"},
        {{"--files-from", "-", "-"}, "standard input is read once"},
        {{"--root", "r", "-"}, "--root exports a file"},
        {{"--shard", "3/3", "a"}, "--shard needs K/N with K from 0 to N-1 (or auto/N), not \"3/3\""},
        {{"--shard", "auto/0", "a"}, "--shard needs K/N"},
        {{"--shard", "auto", "a"}, "--shard needs K/N"},
        {{"--shard", "autox/2", "a"}, "--shard needs K/N"},
        {{"--merge"}, "--merge needs the REPORT files of the shares"},
        {{"--merge", "-o", "x", "r"}, "--merge takes REPORT files and --report only; --output does not apply"},
        {{"--merge", "--resume", "x", "r"}, "--resume does not apply"},
        {{"--report", "", "a"}, "--report needs a non-empty value"},
        {{"--shard=1", "a"}, "--shard needs K/N"},
        {{"--shard=-1/2", "a"}, "--shard needs K/N"},
        {{"--shard=0/0", "a"}, "--shard needs K/N"},
        {{"--shard=1/2x", "a"}, "--shard needs K/N"},
        {{"--root", "r", "--shard", "0/2", "a"}, "--shard does not apply"},
        {{"a", "--png-level", "10"}, "--png-level needs a level from 0 to 9"},
        {{"a", "--png-level=-1"}, "--png-level needs a level"},
        {{"a", "--png-level"}, "--png-level needs a value"},
        {{"a", "--sandbox=maybe"}, "--sandbox needs auto or require, not \"maybe\""},
        {{"a", "--sandbox"}, "--sandbox needs a value"},
        {{"a", "--no-sandbox=1"}, "--no-sandbox takes no value"},
    };
    for (const auto& row : rows) {
        ToolOptions opt;
        std::string error;
        EXPECT_EQ(Parse(row.args, opt, error), CommandLineAction::BadUsage) << row.errorPart;
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
        // Two rows carry the word: "--pasword=secret" has to be reported as --pasword, and
        // "-psecret" as -p. The message must therefore cut an unknown option at its "=" or after
        // its letter instead of quoting the whole argument.
        EXPECT_EQ(error.find("secret"), std::string::npos) << "a password is never echoed";
    }
}

TEST(ToolCommandLine, OptionsAndTheirValueForms) {
    ToolOptions opt;
    std::string error;
    // One command line mixes the value forms: attached to the letter (-oOUT), after "="
    // (--pages=2-) and as the next argument (--timeout 2.5). A lone "-" is taken as the value of
    // --files-from, not as an input.
    ASSERT_EQ(Parse({"-oOUT",     "-j3",       "--pages=2-",   "--password", "pw",
                     "--timeout", "2.5",       "--files-from", "-",          "-0",
                     "-r",        "--mirror",  "--subfolders", "--list",     "--json",
                     "--quiet",   "--verbose", "--",           "-a.pdf",     "--json"},
                    opt, error),
              CommandLineAction::Run)
        << error;
    EXPECT_EQ(opt.outputFolder, "OUT");
    EXPECT_EQ(opt.jobs, 3);
    EXPECT_EQ(RangesText(opt.pages), "2:0");
    EXPECT_EQ(opt.password, "pw");
    EXPECT_TRUE(opt.bPasswordGiven);
    EXPECT_DOUBLE_EQ(opt.timeoutSeconds, 2.5);
    EXPECT_EQ(opt.filesFrom, "-");
    EXPECT_TRUE(opt.bNullSeparated && opt.bRecursive && opt.bMirror && opt.bSubFolders &&
                opt.bList && opt.bJson && opt.bQuiet && opt.bVerbose);
    // The "--" ends the options, so the second --json is a file name here while the first one set
    // bJson. This is the way to pass a file whose name starts with a dash.
    EXPECT_EQ(opt.inputs, (std::vector<std::string>{"-a.pdf", "--json"}));

    ToolOptions other;
    ASSERT_EQ(Parse({"--jobs", "2", "--output", "o", "--root=r", "-"}, other, error),
              CommandLineAction::BadUsage); // -o does not go with --root
    ToolOptions root;
    ASSERT_EQ(Parse({"--root=r", "--password-file=f", "x.pdf"}, root, error),
              CommandLineAction::Run);
    // The flag says that a password was given in either form: here only --password-file was used,
    // and the parser keeps the file's name.
    EXPECT_TRUE(root.bRootForm && root.bPasswordGiven);
    EXPECT_EQ(root.root, "r");
    EXPECT_EQ(root.passwordFile, "f");
    // A level of -1 means no PNG. --png and --alpha set the default level only when none was
    // chosen, so "--png-level=9 --png" stays at 9, and a level given later replaces the default.
    const struct {
        std::vector<std::string> args;
        int pngLevel;
        const char* reason;
    } png[] = {
        {{"a"}, -1, "PBM and PPM unless asked"},
        {{"--png", "a"}, kDefaultPngLevel, "the fast default level"},
        {{"--png-level", "0", "a"}, 0, "a level alone asks for PNG"},
        {{"--png-level=9", "--png", "a"}, 9, "--png keeps a level given before it"},
        {{"--png", "--png-level", "6", "a"}, 6, "a level given after --png"},
        {{"--alpha", "a"}, kDefaultPngLevel, "alpha implies PNG"},
        {{"--png-level", "6", "--alpha", "a"}, 6, "alpha keeps a level given before it"},
    };
    for (const auto& row : png) {
        ToolOptions choice;
        ASSERT_EQ(Parse(row.args, choice, error), CommandLineAction::Run) << row.reason;
        EXPECT_EQ(choice.format.DeviceLevel(), row.pngLevel) << row.reason;
        EXPECT_EQ(choice.format.bAlpha,
                  std::find(row.args.begin(), row.args.end(), "--alpha") != row.args.end())
            << row.reason;
    }
    // filesKey is a text made of the options that change the exported files, separated by blanks,
    // with values joined by "=". It follows the order of the option table and not of the command
    // line, so two runs with the same choices get the same key: "--png-level=9 --png" gives "--png
    // --png-level=9". A repeated option counts once with its last value, so "--pages 2-3
    // --pages=1" gives "--pages=1".
    const struct {
        std::vector<std::string> args;
        const char* filesKey;
        const char* reason;
    } keys[] = {
        {{"a"}, "", "the defaults"},
        {{"--unique", "-j", "3", "--json", "--timeout", "9", "a"}, "--unique",
         "only the options that change the files"},
        {{"--png-level=9", "--png", "a"}, "--png --png-level=9", "in the table's order"},
        {{"--pages", "2-3", "--pages=1", "a"}, "--pages=1", "an option once, its last value"},
        {{"--password", "secret", "--native", "a"}, "--native", "never the password"},
        {{"--name", "{title}-p{page}-{n}", "--tar", "x.tar", "--min-size", "8x0", "a"},
         "--min-size=8x0 --name={title}-p{page}-{n}",
         "the size and the names change the files; the archive only where they go"},
        {{"--no-sandbox", "a"}, "", "the sandbox changes no file"},
        {{"--sandbox=require", "--png", "a"}, "--png", "nor does requiring it"},
    };
    for (const auto& row : keys) {
        ToolOptions choice;
        ASSERT_EQ(Parse(row.args, choice, error), CommandLineAction::Run) << row.reason;
        EXPECT_EQ(choice.filesKey, row.filesKey) << row.reason;
    }
    // An option that changes the files does so through a field of the export.
    for (const ToolOption& option : ToolOptionTable()) {
        // rfind with position 0 tests for a prefix. An option marked as changing the files has to
        // name a field of ExportOptions, so a new table entry with that mark and another field
        // fails here.
        if (option.files == ToolOption::Files::Change) {
            EXPECT_EQ(std::string(option.exportField).rfind("ExportOptions::", 0), 0u)
                << option.name;
        }
    }
    const struct {
        std::vector<std::string> args;
        SandboxMode mode;
        const char* reason;
    } sandboxes[] = {
        {{"a"}, SandboxMode::Auto, "the default"},
        {{"--sandbox", "require", "a"}, SandboxMode::Require, "required"},
        {{"--sandbox=require", "--sandbox=auto", "a"}, SandboxMode::Auto, "the last one given"},
        {{"--sandbox=require", "--no-sandbox", "a"}, SandboxMode::Off, "turned off"},
    };
    // --no-sandbox and --sandbox set the same field, and the last one on the line wins.
    for (const auto& row : sandboxes) {
        ToolOptions choice;
        ASSERT_EQ(Parse(row.args, choice, error), CommandLineAction::Run) << row.reason;
        EXPECT_EQ(choice.sandbox, row.mode) << row.reason;
    }
    // "2/17" is share 2 of 17, counted from 0. With "auto/16" only the count is fixed and
    // bShardAuto is set, so code that uses the share number has to look at that flag first.
    ToolOptions shard;
    ASSERT_EQ(Parse({"--shard", "2/17", "a"}, shard, error), CommandLineAction::Run) << error;
    EXPECT_EQ(shard.shard, 2);
    EXPECT_EQ(shard.shardCount, 17);
    EXPECT_FALSE(shard.bShardAuto);
    ToolOptions automatic;
    ASSERT_EQ(Parse({"--shard", "auto/16", "a"}, automatic, error), CommandLineAction::Run) << error;
    EXPECT_TRUE(automatic.bShardAuto);
    EXPECT_EQ(automatic.shardCount, 16);
    // The usage table refuses --sha256 without --json. It passes here because --report sets bJson
    // by itself.
    ToolOptions report;
    ASSERT_EQ(Parse({"--report", "r.jsonl", "--sha256", "a"}, report, error), CommandLineAction::Run)
        << "--report writes the --json report";
    EXPECT_EQ(report.reportFile, "r.jsonl");
    EXPECT_TRUE(report.bJson);
    ToolOptions unique;
    ASSERT_EQ(Parse({"--unique", "a"}, unique, error), CommandLineAction::Run);
    EXPECT_TRUE(unique.bUnique);
    ToolOptions files;
    EXPECT_EQ(Parse({"--files-from", "list"}, files, error), CommandLineAction::Run)
        << "a list alone is enough input";
    // The first argument that settles the outcome wins: --bogus stands before --help and is
    // refused, and --help stands before --version and is the action returned.
    ToolOptions help;
    EXPECT_EQ(Parse({"--bogus", "--help"}, help, error), CommandLineAction::BadUsage)
        << "an unknown option is reported before help";
    EXPECT_EQ(Parse({"--help", "--version"}, help, error), CommandLineAction::Help);
}

// The options a man page documents: the option words of its item headings (".TP" then a line of
// ".B", ".BR" or ".BI"), with man's "\-" read as "-".
std::set<std::string> ManPageOptions(const std::string& page) {
    std::set<std::string> options;
    std::istringstream lines(page);
    std::string line;
    // True only while the line right after a ".TP" is read, since it is set anew at the end of
    // each round. Options mentioned in running text are therefore not counted as documented.
    bool bHeading = false;
    while (std::getline(lines, line)) {
        // The prefix ".B" covers ".BR" and ".BI" as well.
        if (bHeading && line.rfind(".B", 0) == 0) {
            std::string text;
            // Drops the backslash of each "\-" and keeps the dash, so "\-\-png" becomes "--png".
            // Other backslashes stay as they are.
            for (size_t k = 0; k < line.size(); ++k) {
                if (line.compare(k, 2, "\\-") == 0)
                    ++k;
                text += line[k];
            }
            // An option word has to start the line or follow a blank or a quote, so a dash inside
            // a word does not start one. The end is only looked at and not consumed, because the
            // blank after one option can also be the one before the next. The second alternative
            // is the bare "--". Being static, the expression is compiled once.
            static const std::regex option("(^|[ \"])(--?[a-z0-9][a-z0-9-]*|--)(?=[ \",]|$)");
            for (std::sregex_iterator m(text.begin(), text.end(), option), end; m != end; ++m)
                options.insert((*m)[2]);
        }
        bHeading = line == ".TP";
    }
    return options;
}

TEST(ToolCommandLine, HelpAndManPageListTheTableAndNothingElse) {
    const std::string usage = ToolUsage();
    std::set<std::string> table;
    for (const ToolOption& option : ToolOptionTable()) {
        // Rebuilds the start of the option's line in the help, with the letter in front where
        // there is one. The search adds a line feed before and a blank after it, so "--png" is not
        // satisfied by the line of "--png-level".
        std::string label = option.letter ? std::string("  -") + option.letter + ", " : "  ";
        label += option.name;
        if (option.value)
            label += std::string(" ") + option.value;
        EXPECT_NE(usage.find("\n" + label + " "), std::string::npos) << label;
        table.insert(option.name);
        if (option.letter)
            table.insert(std::string("-") + option.letter);
    }
    size_t lineStart = 0;
    // The width is counted without the line feed, so a line of exactly 80 characters passes.
    for (size_t end; (end = usage.find('\n', lineStart)) != std::string::npos; lineStart = end + 1)
        EXPECT_LE(end - lineStart, 80u) << usage.substr(lineStart, end - lineStart);

    std::ifstream file(FOLINEX_MAN_PAGE);
    ASSERT_TRUE(file) << FOLINEX_MAN_PAGE;
    // The extra parentheses around the first iterator are needed: without them this would declare
    // a function named page instead of reading the file into a string.
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::set<std::string> documented = ManPageOptions(page);
    // The two loops compare the sets in both directions, so an option added to the table without a
    // man page item fails as much as an item left behind after its option was removed.
    for (const std::string& option : table)
        EXPECT_TRUE(documented.count(option)) << option << " has no item in the man page";
    for (const std::string& option : documented)
        EXPECT_TRUE(table.count(option)) << "the man page documents " << option
                                         << ", which the command line does not have";

    EXPECT_EQ(ToolVersion().rfind("folinex-export 1.", 0), 0u) << ToolVersion();
    EXPECT_NE(ToolVersion().find(" (Poppler "), std::string::npos) << ToolVersion();
}

TEST(PathLists, SplitByLineOrNul) {
    // In line mode a carriage return before the line feed goes and empty lines are dropped, but
    // the blank at the start of " d.pdf" stays, as it may belong to the name.
    EXPECT_EQ(SplitPathList("a.pdf\nb c.pdf\r\n\n d.pdf", false),
              (std::vector<std::string>{"a.pdf", "b c.pdf", " d.pdf"}));
    // The length is needed because a string made from the bare literal would stop at its first
    // NUL. The 16 bytes are the 15 written ones and the literal's own ending NUL, so the text ends
    // in two NULs, and neither they nor the pair in the middle give an empty path. A line feed is
    // part of the name in this mode.
    EXPECT_EQ(SplitPathList(std::string("a\nb.pdf\0\0c.pdf\0", 16), true),
              (std::vector<std::string>{"a\nb.pdf", "c.pdf"}));
    EXPECT_TRUE(SplitPathList("", false).empty());
}

TEST(MirrorFolder, OfAFileGivenByName) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Mirror folders have no leading slash and end with one, so the current folder is brought into
    // that form: /w/build becomes w/build/.
    const std::string here = std::string(cwd).substr(1) + "/";
    // The search for the last slash starts before the closing one. For w/build/ it finds the slash
    // after w and leaves w/. For a folder directly under the root it finds none, and npos + 1 is
    // 0, which gives an empty parent.
    const std::string parent = here.substr(0, here.rfind('/', here.size() - 2) + 1);
    const struct {
        std::string path;
        std::string folder;
        const char* reason;
    } rows[] = {
        {"x.pdf", "", "the current folder"},
        {"in/a/b/x.pdf", "in/a/b/", "relative, as written"},
        {"./in//a/./x.pdf", "in/a/", "dots and doubled separators go"},
        {"in/a/../b/x.pdf", "in/b/", "a .. inside"},
        {"/data/a/x.pdf", "data/a/", "absolute: without the leading /"},
        {"/../x.pdf", "", ".. above the root stays there"},
        {"../x.pdf", parent, "outside the current folder: its absolute folder"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MirrorFolderOfFile(row.path), row.folder) << row.reason;
}

// Flattens each entry to its path, then " @" with the mirror folder and " !" with the failure
// where they are set, so one comparison of lists covers the order and the three fields.
std::vector<std::string> Paths(const std::vector<InputEntry>& entries) {
    std::vector<std::string> paths;
    for (const InputEntry& e : entries)
        paths.push_back(e.path + (e.mirrorFolder.empty() ? "" : " @" + e.mirrorFolder) +
                        (e.failure.empty() ? "" : " !" + e.failure));
    return paths;
}

TEST(CollectInputs, FoldersRecursionLinksAndDuplicates) {
    TempDir tmp;
    const std::string in = tmp / "in";
    // The folders are made in this order because mkdir creates one level only. in/a.pdf is a
    // folder with the name of a PDF file, to show that the type of an entry decides and not its
    // name.
    for (const char* folder : {"in", "in/b", "in/b/c", "in/a.pdf", "empty", "empty/sub"})
        ASSERT_EQ(mkdir((tmp / folder).c_str(), 0755), 0);
    for (const char* file : {"in/z.PDF", "in/b/y.pdf", "in/b/c/x.pdf", "in/a.pdf/w.pdf",
                             "in/note.txt", "empty/sub/t.txt"})
        ASSERT_TRUE(WriteFile(tmp / file, "x"));
    // A loop back to the top, and a second name for y.pdf.
    ASSERT_EQ(symlink(in.c_str(), (in + "/b/loop").c_str()), 0);
    ASSERT_EQ(symlink((in + "/b/y.pdf").c_str(), (in + "/b/c/also-y.pdf").c_str()), 0);

    EXPECT_EQ(Paths(CollectInputs({in}, false)), (std::vector<std::string>{in + "/z.PDF"}))
        << "not recursive: folders, also one named like a PDF file, are skipped";
    // y.pdf can be reached by three names here: the link in b/c, its own name in b, and the second
    // argument. The link is met first, so that name is kept and the others are dropped. The folder
    // given as "in/" yields paths without a doubled slash, and mirror folders are relative to it,
    // such as b/c/ for x.pdf.
    EXPECT_EQ(Paths(CollectInputs({in + "/", in + "/b/y.pdf"}, true)),
              (std::vector<std::string>{in + "/a.pdf/w.pdf @a.pdf/", in + "/b/c/also-y.pdf @b/c/",
                                        in + "/b/c/x.pdf @b/c/", in + "/z.PDF"}))
        << "depth first in name order (b/c before b/y.pdf); the loop is searched once, and "
           "y.pdf stays at its first name";
    // The empty folder is given twice but fails once, and its text file in the sub folder does not
    // count. missing.pdf passes without a failure in its entry, so the collection does not check
    // that a named file exists.
    EXPECT_EQ(
        Paths(CollectInputs({tmp / "empty", "missing.pdf", tmp / "empty"}, true)),
        (std::vector<std::string>{tmp / "empty !no PDF files in " + tmp / "empty", "missing.pdf"}))
        << "a folder without PDF files fails; a missing file is left to its export";
}

TEST(CollectInputs, FolderThatCannotBeReadFails) {
    TempDir tmp;
    const std::string locked = tmp / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(locked + "/a.pdf", "x"));
    ASSERT_EQ(mkdir((tmp / "top").c_str(), 0755), 0);
    // The link puts the unreadable folder below one that can be searched, so the same failure is
    // tested both for a folder given by name and for one met on the way.
    ASSERT_EQ(symlink(locked.c_str(), (tmp / "top/locked").c_str()), 0);
    GiveToUnprivileged(tmp / "top");
    // Permission bits do not hold back root, so under a root account the folder would simply be
    // read. The lambda returns a different number for each failed check and 0 when all hold, which
    // shows in the test output which check failed.
    EXPECT_EQ(RunAsUnprivileged([&] {
                  const std::vector<InputEntry> direct = CollectInputs({locked}, false);
                  const std::vector<InputEntry> below = CollectInputs({tmp / "top"}, true);
                  const std::string reason = "cannot read the folder: Permission denied";
                  if (direct.size() != 1 || direct[0].failure != reason)
                      return 1;
                  // The sub folder fails, and the folder above it has no PDF files.
                  if (below.size() != 2 || below[0].failure != reason ||
                      below[1].failure.find("no PDF files") != 0)
                      return 2;
                  return 0;
              }),
              0);
}

TEST(JobPlan, MirroredFoldersTitlesAndCollisionsDecidedUpFront) {
    TempDir tmp;
    const std::string out = tmp / "out";
    const std::vector<InputEntry> entries = {
        {"in/a/x.pdf", "a/", "", ""},
        {"in/b/x.pdf", "b/", "", ""},
        {"in/a/x.PDF", "a/", "", ""},
        {"bad", "", "no PDF files in bad", "no_pdf_files"},
        {"-rf.pdf", "", "", ""},
        {"other/x.pdf", "", "", ""},
    };
    // A job has either a root or a failure, and the text shows a failure behind "!". Both x.pdf
    // and x.PDF of in/a would become a/x, so the second gets " (2)", while the x in b/ keeps its
    // name because its folder differs. "-rf.pdf" becomes "document", so no output name starts with
    // a dash. The failed entry keeps its place, so that jobs and entries match by index.
    std::vector<std::string> roots;
    for (const PlannedJob& job : PlanJobs(entries, out, false, true, false))
        roots.push_back(job.root.empty() ? "!" + job.failure : job.root);
    EXPECT_EQ(roots,
              (std::vector<std::string>{out + "/a/x", out + "/b/x", out + "/a/x (2)",
                                        "!no PDF files in bad", out + "/document", out + "/x"}));
    EXPECT_EQ(ListFolder(tmp.path()), std::vector<std::string>{})
        << "planning a listing touches nothing";

    roots.clear();
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    // Now with sub folders and without mirroring, so the four files titled x meet in one folder
    // and are numbered in entry order; the last of them, entry 5, becomes "x (4)". The number goes
    // on both the folder and the name inside it. The slash at the end of the output folder is not
    // doubled.
    for (const PlannedJob& job : PlanJobs(entries, out + "/", true, false, true))
        roots.push_back(job.root.empty() ? "!" + job.failure : job.root);
    EXPECT_EQ(roots[0], out + "/x/x");
    EXPECT_EQ(roots[1], out + "/x (2)/x (2)");
    EXPECT_EQ(roots[5], out + "/x (4)/x (4)");

    // A plain file now stands where the folder a/ is needed. Only the job that needs it fails,
    // with the system's reason, and the job for b/ still gets its root.
    ASSERT_TRUE(WriteFile(out + "/a", "a file where a mirrored folder goes"));
    const std::vector<PlannedJob> blocked =
        PlanJobs({entries[0], entries[1]}, out, false, true, true);
    EXPECT_EQ(blocked[0].failure, "cannot create the folder " + out + "/a/: Not a directory");
    EXPECT_EQ(blocked[1].root, out + "/b/x");
}

TEST(JobPlan, OutputFolderCreatedOrRefusedWithTheSystemsReason) {
    TempDir tmp;
    std::string error;
    // Creates the missing parents as well: neither a nor a/b exists before the call.
    EXPECT_TRUE(PrepareOutputFolder(tmp / "a/b/c", true, error)) << error;
    ASSERT_TRUE(WriteFile(tmp / "file", "x"));
    // The path exists but is a file, so it is refused like the path below it, and both give the
    // same reason.
    EXPECT_FALSE(PrepareOutputFolder(tmp / "file", true, error));
    EXPECT_EQ(error, "Not a directory");
    EXPECT_FALSE(PrepareOutputFolder(tmp / "file/sub", true, error));
    EXPECT_EQ(error, "Not a directory");
    EXPECT_FALSE(PrepareOutputFolder(tmp / "missing", false, error)) << "a listing creates none";
    const std::string locked = tmp / "locked";
    // Mode 0555 lets the folder be read but not written. The folder itself is refused although it
    // exists, so being able to write into it is part of the check, and the sub folder is refused
    // because it cannot be created. Each case has a return number of its own.
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    EXPECT_EQ(RunAsUnprivileged([&] {
                  std::string why;
                  if (PrepareOutputFolder(locked, true, why) || why != "Permission denied")
                      return 1;
                  if (PrepareOutputFolder(locked + "/sub", true, why) || why != "Permission denied")
                      return 2;
                  return 0;
              }),
              0);
}

// Builds the record of one written image whose other fields follow from its kind. A Jpeg has
// filters and a stored size, a Pbm is a one-bit stencil mask without a color space, and the rest
// have a stored size of -1. The file name puts "00" before the number, so only numbers from 0 to 9
// give three digits.
ImageRecord Image(int page, int number, ImageKind kind) {
    ImageRecord image;
    image.page = page;
    image.number = number;
    image.kind = kind;
    image.file = "out/a-00" + std::to_string(number) + "." + ImageKindExtension(kind);
    image.width = 640;
    image.height = 480;
    image.colorSpace = kind == ImageKind::Pbm ? "" : "DeviceRGB";
    image.bitsPerComponent = kind == ImageKind::Pbm ? 1 : 8;
    image.filters = kind == ImageKind::Jpeg ? "FlateDecode,DCTDecode" : "";
    image.storedSize = kind == ImageKind::Jpeg ? 5000 : -1;
    image.bStencilMask = kind == ImageKind::Pbm;
    image.bWritten = true;
    image.bytes = 1234;
    return image;
}

// The first three counters are jpg, pbm and ppm, in the order of ImageKind. A test that adds PNG
// files sets that counter itself, and imageCount does not follow.
ExportOutcome Written(int jpg, int pbm, int ppm) {
    ExportOutcome o;
    o.pageCount = o.pagesDrawn = 3;
    o.written[0] = jpg;
    o.written[1] = pbm;
    o.written[2] = ppm;
    o.imageCount = jpg + pbm + ppm;
    return o;
}

TEST(StatusLine, ComesFromTheRecordOnly) {
    ExportOutcome noImages = Written(0, 0, 0);
    ExportOutcome padded = Written(0, 0, 2);
    // Three images had decoder warnings and one of them was padded. The line counts the padded one
    // apart, so it says "1 padded; 2 with decoding errors".
    padded.paddedImages = 1;
    padded.warnedImages = 3;
    padded.secondDecoderImages = 1;
    ExportOutcome pages = Written(1, 0, 0);
    pages.failedPages = {{2, "contents cannot be read"}};
    ExportOutcome manyPages = Written(0, 0, 0);
    // Seven failed pages are more than the line names: it shows the first five, then "and 2 more",
    // with the reason of the first page only.
    for (int p : {2, 4, 6, 8, 10, 12, 14})
        manyPages.failedPages.push_back({p, "bad"});
    ExportOutcome images = Written(0, 0, 37);
    // 37 were written of 40 found, which gives "3 of 40 images not written" with the first failed
    // file and its reason. The same line comes out when the document also failed with OutputFull,
    // so the count of failed images goes before the general text about a full output.
    images.imageCount = 40;
    images.failedImages = 3;
    images.firstFailedFile = "out/a-017.ppm";
    images.firstFailedReason = "Permission denied";
    ExportOutcome full = images;
    full.failure = DocumentFailure::OutputFull;
    full.failureText = "No space left on device";
    full.firstFailedReason = "No space left on device";
    auto failed = [](DocumentFailure failure, const char* text) {
        ExportOutcome o;
        o.failure = failure;
        o.failureText = text;
        o.pageCount = 12;
        return o;
    };
    ExportOutcome pngs = Written(1, 0, 0);
    // imageCount is still 1 here, yet the line says 4 images: the total of a finished document is
    // the sum of the counters per kind.
    pngs.written[int(ImageKind::Png)] = 3;
    pngs.repeatedDraws = 5;
    ExportOutcome repeatsOnly = Written(0, 0, 0);
    repeatsOnly.repeatedDraws = 1;
    ExportOutcome cannotOpen = failed(DocumentFailure::CannotOpen, "Unable to open file.");
    // The detail takes the place of the failure text when it is set, so the line ends in
    // "Permission denied" and not in "Unable to open file."
    cannotOpen.failureDetail = "Permission denied";
    ExportOutcome rescued = Written(0, 0, 3);
    rescued.imageCount = 3;
    rescued.rescuedImages = 3;
    rescued.bRepaired = true;
    rescued.damage = "it could not be opened as it is: PDF file was damaged";
    ExportOutcome noPage;
    // No failure is set and no image was found, so the damage alone makes this document a failed
    // one. With images, as in the record above it, the same field only makes it done with
    // problems.
    noPage.damage = "the page tree cannot be read";
    ExportOutcome repaired = Written(1, 0, 0);
    // A repair without noted damage leaves no trace in the line, which stays a plain "Done".
    repaired.bRepaired = true;
    const struct {
        ExportOutcome outcome;
        bool bPassword;
        const char* line;
    } rows[] = {
        {Written(10, 0, 2), false, "Done: in.pdf -> out/a (12 images: 10 jpg, 2 ppm)"},
        {Written(0, 1, 0), false, "Done: in.pdf -> out/a (1 image: 1 pbm)"},
        {noImages, false, "Done: in.pdf -> out/a (no images)"},
        {padded, false,
         "Done: in.pdf -> out/a (2 images: 2 ppm; 1 padded; 2 with decoding errors; 1 by the "
         "second JBIG2 decoder)"},
        {pages, false,
         "Done with problems: in.pdf -> out/a (1 image: 1 jpg; page 2 failed: contents cannot be "
         "read)"},
        {manyPages, false,
         "Done with problems: in.pdf -> out/a (no images; pages 2, 4, 6, 8, 10 and 2 more failed "
         "(page 2: bad))"},
        {images, false,
         "Failed: in.pdf: 3 of 40 images not written (out/a-017.ppm: Permission denied)"},
        {full, false,
         "Failed: in.pdf: 3 of 40 images not written (out/a-017.ppm: No space left on device)"},
        {failed(DocumentFailure::NeedsPassword, "Incorrect password"), false,
         "Failed: in.pdf: needs a password"},
        {failed(DocumentFailure::NeedsPassword, ""), true,
         "Failed: in.pdf: the password given does not open it"},
        {failed(DocumentFailure::CannotOpen, "Unable to open file."), false,
         "Failed: in.pdf: cannot be opened: Unable to open file."},
        {cannotOpen, false, "Failed: in.pdf: cannot be opened: Permission denied"},
        {failed(DocumentFailure::Damaged, "Couldn't read xref table"), false,
         "Failed: in.pdf: cannot be read as a PDF document: Couldn't read xref table"},
        {failed(DocumentFailure::Damaged, ""), false,
         "Failed: in.pdf: not a PDF document, or damaged beyond repair"},
        {failed(DocumentFailure::EngineNotStarted, ""), false,
         "Failed: in.pdf: the PDF engine could not be started"},
        {failed(DocumentFailure::Aborted, ""), false, "Failed: in.pdf: interrupted"},
        {failed(DocumentFailure::TimeLimit, ""), false, "Failed: in.pdf: time limit reached"},
        {failed(DocumentFailure::BadPageRange, ""), false,
         "Failed: in.pdf: the pages asked for are not in the document (it has 12 pages)"},
        {failed(DocumentFailure::OutputFull, "File too large"), false,
         "Failed: in.pdf: the output is full: File too large"},
        {pngs, false, "Done: in.pdf -> out/a (4 images: 1 jpg, 3 png; 5 repeated draws)"},
        {repeatsOnly, false, "Done: in.pdf -> out/a (no images; 1 repeated draw)"},
        {rescued, false,
         "Done with problems: in.pdf -> out/a (3 images: 3 ppm; damaged: it could not be opened "
         "as it is: PDF file was damaged; 3 images rescued from a damaged document)"},
        {noPage, false, "Failed: in.pdf: damaged: the page tree cannot be read"},
        {repaired, false, "Done: in.pdf -> out/a (1 image: 1 jpg)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(StatusLine("in.pdf", "out/a", row.outcome, false, row.bPassword), row.line);

    ExportOutcome listed;
    // A listing writes nothing, so its counts are kept in listed, and the fourth argument of
    // StatusLine selects that array and the word "Listed".
    listed.listed[int(ImageKind::Jpeg)] = 1;
    listed.listed[int(ImageKind::Pbm)] = 1;
    listed.repeatedDraws = 1;
    EXPECT_EQ(StatusLine("in.pdf", "out/a", listed, true, false),
              "Listed: in.pdf (2 images: 1 jpg, 1 pbm; 1 repeated draw)")
        << "a repeat is no image of its own";
    listed.repeatedDraws = 0;
    listed.failedPages = {{3, "bad"}};
    EXPECT_EQ(StatusLine("in.pdf", "out/a", listed, true, false),
              "Listed with problems: in.pdf (2 images: 1 jpg, 1 pbm; page 3 failed: bad)");
    EXPECT_EQ(StatusOf(listed), DocumentStatus::Problems);
}

TEST(StatusLine, ReasonCodeIsOneFixedWordPerFailure) {
    const auto with = [](DocumentFailure failure, int failedImages, int failedPages) {
        ExportOutcome o;
        o.failure = failure;
        o.failedImages = failedImages;
        for (int p = 1; p <= failedPages; ++p)
            o.failedPages.push_back({p, "x"});
        return o;
    };
    // The folder's failure decides, not its text (which here reads as a foreign link's).
    const auto folder = [&](FolderFailure why) {
        ExportOutcome o = with(DocumentFailure::OutputFolder, 0, 0);
        o.folderFailure = why;
        o.failureText = "its sub folder is a link owned by another user";
        return o;
    };
    // A damaged document with pages missing: failed when no image came out, never with the
    // code of a document done with problems.
    const auto damaged = [&](int images, int failedPages) {
        ExportOutcome o = with(DocumentFailure::None, 0, failedPages);
        o.damage = "the page tree yields 1 of the 2 pages it declares";
        o.imageCount = images;
        return o;
    };
    ExportOutcome drawnPastErrors;
    drawnPastErrors.pageErrors = {{1, "Too few (1) args to 'cm' operator"}};
    // The rows fix the order in which causes are tried. A failure of the document comes before
    // failed images, as output_full with 3 of them shows, and failed images come before failed
    // pages. Damage comes before failed pages too, and images found turn "damaged" into
    // "damaged_in_part". An error on a page that was still drawn gives page_errors.
    const struct {
        ExportOutcome outcome;
        bool bPassword;
        const char* code;
    } rows[] = {
        {with(DocumentFailure::None, 0, 0), false, ""},
        {with(DocumentFailure::CannotOpen, 0, 0), false, "cannot_open"},
        {with(DocumentFailure::Damaged, 0, 0), false, "damaged"},
        {with(DocumentFailure::NeedsPassword, 0, 0), false, "needs_password"},
        {with(DocumentFailure::NeedsPassword, 0, 0), true, "wrong_password"},
        {with(DocumentFailure::EngineNotStarted, 0, 0), false, "engine"},
        {with(DocumentFailure::OutputFull, 3, 0), false, "output_full"},
        {with(DocumentFailure::Aborted, 0, 2), false, "interrupted"},
        {with(DocumentFailure::TimeLimit, 1, 1), false, "time_limit"},
        {with(DocumentFailure::BadPageRange, 0, 0), false, "bad_page_range"},
        {with(DocumentFailure::ProcessEnded, 1, 0), false, "process_ended"},
        {with(DocumentFailure::MemoryLimit, 0, 0), false, "out_of_memory"},
        {folder(FolderFailure::ForeignLink), false, "foreign_link"},
        {folder(FolderFailure::System), false, "cannot_write"},
        {with(DocumentFailure::None, 1, 1), false, "images_failed"},
        {with(DocumentFailure::None, 0, 1), false, "pages_failed"},
        {damaged(0, 1), false, "damaged"},
        {damaged(2, 1), false, "damaged_in_part"},
        {drawnPastErrors, false, "page_errors"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ReasonCode(row.outcome, row.bPassword), row.code)
            << int(row.outcome.failure) << " (the document's failure comes first)";
        // Every outcome that is not done has a code; a failed one never a code of problems.
        EXPECT_EQ(ReasonCode(row.outcome, row.bPassword).empty(),
                  StatusOf(row.outcome) == DocumentStatus::Done)
            << row.code;
        if (StatusOf(row.outcome) == DocumentStatus::Failed) {
            EXPECT_TRUE(std::string(row.code) != "pages_failed" &&
                        std::string(row.code) != "page_errors" &&
                        std::string(row.code) != "damaged_in_part")
                << row.code;
        }
    }
}

TEST(OutcomeJson, ReportParsesBackWithEveryField) {
    ExportOutcome o = Written(1, 1, 0);
    o.failedPages = {{2, "contents cannot be read"}};
    o.images = {Image(1, 0, ImageKind::Jpeg), Image(3, 1, ImageKind::Pbm)};
    o.images[1].bWritten = false;
    o.images[1].failure = "Permission denied";
    o.images[1].warning = "Bad bitmap";
    o.images[0].objectNumber = 12;
    o.images[0].generation = 0;
    o.images[0].sha256 = std::string(64, 'a');
    o.elapsedSeconds = 1.23456;
    DocumentFacts facts;
    facts.reasonCode = "pages_failed";
    facts.size = 4096;
    // Seconds and nanoseconds are given apart, and the 5 has to come out as nine digits,
    // .000000005, because without the zeros it would read as half a second.
    facts.mtime = FileTimeText(1796940077, 5);
    const std::string text = ReportJson("in/\xFFx.pdf", "out/a", DocumentStatus::Problems,
                                        "page 2 failed", &o, false, facts);
    // A report is one line of text for each document, so no line feed may appear inside it.
    ASSERT_EQ(text.find('\n'), std::string::npos);
    const nlohmann::json report = nlohmann::json::parse(text);
    EXPECT_EQ(report["input"], "in/\xEF\xBF\xBDx.pdf") << "bytes that are not UTF-8 are replaced";
    EXPECT_EQ(report["root"], "out/a");
    EXPECT_EQ(report["status"], "problems");
    EXPECT_EQ(report["reason"], "page 2 failed");
    EXPECT_EQ(report["reason_code"], "pages_failed");
    EXPECT_EQ(report["elapsed"], 1.235) << "to the millisecond";
    EXPECT_EQ(report["size"], 4096);
    EXPECT_EQ(report["mtime"], "2026-12-10T22:01:17.000000005Z");
    EXPECT_FALSE(report.contains("resumed"));
    EXPECT_EQ(report["pages"], 3);
    EXPECT_EQ(report["failed_pages"][0]["page"], 2);
    EXPECT_EQ(report["images_written"]["pbm"], 1);
    const nlohmann::json& jpeg = report["images"][0];
    EXPECT_EQ(jpeg["kind"], "jpg");
    EXPECT_EQ(jpeg["file"], "out/a-000.jpg");
    // The record keeps the filters as one text with commas, and the report splits it into a list
    // in the same order.
    EXPECT_EQ(jpeg["filters"], nlohmann::json::array({"FlateDecode", "DCTDecode"}));
    EXPECT_EQ(jpeg["stored_size"], 5000);
    EXPECT_EQ(jpeg["written"], true);
    EXPECT_EQ(jpeg["bytes"], 1234);
    EXPECT_TRUE(jpeg["failure"].is_null());
    EXPECT_EQ(jpeg["object"], 12);
    EXPECT_EQ(jpeg["generation"], 0);
    EXPECT_EQ(jpeg["sha256"], std::string(64, 'a'));
    // Values that do not apply come out as null and not as the record's own marks: the stored size
    // of -1 becomes null, and so does the number of an image that is no object of the file.
    const nlohmann::json& mask = report["images"][1];
    EXPECT_TRUE(mask["color_space"].is_null());
    EXPECT_TRUE(mask["stored_size"].is_null());
    EXPECT_EQ(mask["stencil_mask"], true);
    EXPECT_EQ(mask["failure"], "Permission denied");
    EXPECT_EQ(mask["warning"], "Bad bitmap");
    EXPECT_EQ(mask["repeat"], false);
    EXPECT_TRUE(mask["object"].is_null() && mask["generation"].is_null()) << "inline: no object";
    EXPECT_TRUE(mask["sha256"].is_null());
    EXPECT_EQ(report["images_written"]["png"], 0);

    // A null outcome stands for a document that was not exported at all. The fields taken from it
    // are null, the size of -1 is null as well, and images is still a list, so a reader can loop
    // over it without a check.
    const nlohmann::json listed = nlohmann::json::parse(
        ReportJson("in.pdf", "", DocumentStatus::Failed, "no PDF files in in", nullptr, true,
                   DocumentFacts{"no_pdf_files", -1, "", true, ""}));
    EXPECT_TRUE(listed["root"].is_null());
    EXPECT_EQ(listed["reason_code"], "no_pdf_files");
    EXPECT_TRUE(listed["elapsed"].is_null() && listed["size"].is_null() &&
                listed["mtime"].is_null())
        << "no outcome, no file";
    EXPECT_EQ(listed["resumed"], true);
    EXPECT_EQ(listed["images"], nlohmann::json::array());
    // The same outcome is reported again as a listing. Although its records hold a size and a
    // checksum, the fields about written files are left out and not set to null. The first image
    // is copied out of the parsed report, which is gone after this statement.
    const nlohmann::json listedImage = nlohmann::json::parse(
        ReportJson("in.pdf", "r", DocumentStatus::Done, "", &o, true, {}))["images"][0];
    EXPECT_FALSE(listedImage.contains("written") || listedImage.contains("bytes") ||
                 listedImage.contains("sha256"))
        << "a listing has no file fields";
    EXPECT_EQ(listedImage["file"], "out/a-000.jpg");
}

// Every path in the report is exact: where it is not UTF-8 its bytes come in base64 beside the
// text (which stays valid UTF-8, with U+FFFD); a valid path has no bytes field.
TEST(OutcomeJson, PathsThatAreNotUtf8CarryTheirBytes) {
    // Each faulty row breaks UTF-8 in a different way: a byte from another encoding, a
    // continuation byte on its own, a slash spelled in two bytes, a surrogate, and a sequence that
    // stops after two of three bytes. The row with the line end is valid and must not get a bytes
    // field, as JSON can escape it.
    const struct {
        const char* reason;
        std::string path;
        bool bBytes;
    } rows[] = {
        {"ASCII", "in/a.pdf", false},
        {"UTF-8 with a quote, a backslash and a line end", "in/caf\xC3\xA9 \"\\\n.pdf", false},
        {"Latin-1 byte", "in/caf\xE9.pdf", true},
        {"lone continuation byte", "in/\x80.pdf", true},
        {"overlong slash", "in/\xC0\xAF.pdf", true},
        {"surrogate", "in/\xED\xA0\x80.pdf", true},
        {"sequence cut short at the end", "in/a\xE2\x82", true},
    };
    for (const auto& row : rows) {
        ExportOutcome o = Written(0, 0, 1);
        o.images = {Image(1, 0, ImageKind::Ppm)};
        o.images[0].file = row.path + "-000.ppm";
        const std::string text =
            ReportJson(row.path, row.path, DocumentStatus::Done, "", &o, false, {});
        ASSERT_EQ(text.find('\n'), std::string::npos) << row.reason;
        const nlohmann::json report = nlohmann::json::parse(text); // throws on invalid UTF-8
        const nlohmann::json& image = report["images"][0];
        // The same rule is checked for three paths: input and root belong to the report, and file
        // belongs to the image. A file name goes on after the row's path, so there the cut
        // sequence stands in the middle of the text instead of at its end.
        for (const auto& [value, bytesKey, exact] :
             {std::tuple<const nlohmann::json*, const char*, std::string>{&report["input"],
                                                                          "input_bytes", row.path},
              {&report["root"], "root_bytes", row.path},
              {&image["file"], "file_bytes", row.path + "-000.ppm"}}) {
            const nlohmann::json& owner = std::string(bytesKey) == "file_bytes" ? image : report;
            EXPECT_EQ(owner.contains(bytesKey), row.bBytes) << row.reason << " " << bytesKey;
            // One of the two fields has to give the path exactly: the decoded bytes where they are
            // present, and otherwise the text itself.
            if (row.bBytes)
                EXPECT_EQ(DecodeBase64(owner[bytesKey].get<std::string>()), exact)
                    << row.reason << " " << bytesKey;
            else
                EXPECT_EQ(value->get<std::string>(), exact) << row.reason << " " << bytesKey;
        }
    }
}

TEST(OutcomeJson, WorkerEncodingKeepsEveryByte) {
    // Fills the record with values that differ from each other and from the defaults where it can,
    // so a field that is forgotten or mixed up on the way shows.
    ExportOutcome o = Written(2, 0, 5);
    o.failure = DocumentFailure::OutputFull;
    o.failureText = "No space left on device";
    o.failureDetail = "detail";
    o.folderFailure = FolderFailure::ForeignLink;
    o.failedPages = {{4, "r\xFF"}};
    o.pageErrors = {{3, "Too few (0) args to 'cm' operator\xFF"}};
    o.failedImages = 1;
    o.refusedByLimit = 1;
    o.paddedImages = 2;
    o.warnedImages = 3;
    o.firstFailedFile = "out/\xC3(-004.ppm";
    o.firstFailedReason = "No space left on device";
    o.suppressedErrors = 7;
    o.images = {Image(1, 0, ImageKind::Jpeg), Image(2, 1, ImageKind::Ppm)};
    o.images[1].file = "out/\xFE\n-001.ppm";
    o.images[1].bPadded = true;
    o.images[1].bInline = true;
    o.images[1].bAnnotation = true;
    o.images[1].bSecondDecoder = true;
    o.secondDecoderImages = 1;
    o.images.push_back(Image(3, 1, ImageKind::Png));
    o.images[2].bRepeat = true;
    o.repeatedDraws = 1;
    o.written[int(ImageKind::Png)] = 4;
    o.images[0].objectNumber = 7;
    o.images[0].generation = 2;
    o.images[0].sha256 = "ab";
    o.bytesWritten = 1234567;
    o.elapsedSeconds = 0.25;
    ExportOutcome back;
    ASSERT_TRUE(DecodeOutcome(EncodeOutcome(o), back));
    // Comparing two reports covers the fields that a report prints. The checks after it are still
    // needed, because a report replaces bytes that are not UTF-8, so a reason ending in \xFF and a
    // changed copy of it could look the same there.
    EXPECT_EQ(ReportJson("i", "r", DocumentStatus::Failed, "x", &back, false, {}),
              ReportJson("i", "r", DocumentStatus::Failed, "x", &o, false, {}));
    EXPECT_EQ(back.firstFailedFile, o.firstFailedFile);
    EXPECT_EQ(back.failedPages[0].reason, "r\xFF");
    ASSERT_EQ(back.pageErrors.size(), 1u);
    EXPECT_EQ(back.pageErrors[0].page, 3);
    EXPECT_EQ(back.pageErrors[0].reason, o.pageErrors[0].reason);
    EXPECT_EQ(back.images[1].file, o.images[1].file);
    EXPECT_EQ(back.refusedByLimit, 1);
    EXPECT_EQ(back.suppressedErrors, 7);
    EXPECT_EQ(back.failureDetail, "detail");
    EXPECT_EQ(back.folderFailure, FolderFailure::ForeignLink);
    EXPECT_TRUE(back.images[1].bSecondDecoder);
    EXPECT_EQ(back.secondDecoderImages, 1);
    EXPECT_TRUE(back.images[2].bRepeat);
    EXPECT_EQ(back.images[2].kind, ImageKind::Png);
    EXPECT_EQ(back.repeatedDraws, 1);
    EXPECT_EQ(back.written[int(ImageKind::Png)], 4);
    EXPECT_EQ(back.images[0].objectNumber, 7);
    EXPECT_EQ(back.images[0].generation, 2);
    EXPECT_EQ(back.images[0].sha256, "ab");
    EXPECT_EQ(back.images[1].objectNumber, -1);
    EXPECT_EQ(back.bytesWritten, 1234567);
    EXPECT_EQ(back.elapsedSeconds, 0.25);
    // Neither an empty input nor the first 20 bytes of a good one may decode, so a worker that
    // ended before it had sent its whole outcome is not taken for one that finished.
    EXPECT_FALSE(DecodeOutcome("", back));
    EXPECT_FALSE(DecodeOutcome(EncodeOutcome(o).substr(0, 20), back));

    // Fields are read by name: a field missing or of another type refuses the whole outcome.
    const std::string bytes = EncodeOutcome(o);
    // The encoding is CBOR, which can be read back as a JSON value. That lets the rows below
    // damage a single field and encode the result again.
    const nlohmann::json named = nlohmann::json::from_cbor(bytes);
    EXPECT_EQ(named["images"][1]["file"], o.images[1].file) << "named fields";
    // Every row must be refused by itself. The counts in "written" are four, one for each kind, so
    // erasing the last leaves too few. Pages of errors have to lie between 1 and the page count,
    // which is 3 here, so both 0 and 4 are refused.
    const struct {
        std::function<void(nlohmann::json&)> change;
        const char* reason;
    } broken[] = {
        {[](nlohmann::json& j) { j.erase("failed_pages"); }, "an outcome field missing"},
        {[](nlohmann::json& j) { j["images"][2].erase("repeat"); }, "an image field missing"},
        {[](nlohmann::json& j) { j["pages"] = "3"; }, "a number as text"},
        {[](nlohmann::json& j) { j["written"].erase(3); }, "three kinds counted"},
        {[](nlohmann::json& j) { j["images"] = nlohmann::json::object(); }, "no list of images"},
        {[](nlohmann::json& j) { j["images"][0]["kind"] = 9; }, "an image kind that is none"},
        {[](nlohmann::json& j) { j.erase("page_errors"); }, "no page errors"},
        {[](nlohmann::json& j) { j["page_errors"][0]["page"] = 0; }, "page errors on page 0"},
        {[](nlohmann::json& j) { j["page_errors"][0]["page"] = 4; }, "past the last page"},
    };
    for (const auto& row : broken) {
        // Each change is made on a fresh copy, so a row is refused for its own damage and not for
        // that of the row before.
        nlohmann::json changed = named;
        row.change(changed);
        const std::vector<std::uint8_t> cbor = nlohmann::json::to_cbor(changed);
        EXPECT_FALSE(DecodeOutcome(std::string(cbor.begin(), cbor.end()), back)) << row.reason;
    }
}

TEST(ImageListing, TabSeparatedForScriptsAlignedForPeople) {
    std::vector<ImageRecord> images = {Image(1, 0, ImageKind::Jpeg), Image(12, 1, ImageKind::Pbm)};
    images[1].file = "out/a\tb-001.pbm";
    images[1].bInline = true;
    images[1].bRepeat = true;
    images[0].objectNumber = 7;
    images[0].generation = 0;
    // The four numbers are the box and the two after it the resolution. -0.0001 has to print as 0
    // without a minus sign, while 72.126 keeps its decimals and 792.5 gets no zeros added. The
    // second image has no placement, so both of its columns show "-".
    images[0].placement = {true, {-0.0001, 10.25, 612, 792.5}, {72, 72.126}};
    // An empty cell is written as "-", so each line has the same number of tabs and a script can
    // go by the column. The tab inside the second file name is shown as \t for the same reason.
    EXPECT_EQ(ListingTabSeparated(images, "in/a.pdf"),
              "1\t0\tout/a-000.jpg\tjpg\t640\t480\tDeviceRGB\t8\tFlateDecode,DCTDecode\t5000\tno\tno"
              "\tno\tno\t-\t7\t0\t0,10.25,612,792.5\t72,72.126\t-\tin/a.pdf\n"
              "12\t1\tout/a\\tb-001.pbm\tpbm\t640\t480\t-\t1\t-\t-\tyes\tyes\tno\tyes\t-\t-\t-\t-"
              "\t-\t-\tin/a.pdf\n");
    // Each column is as wide as its widest cell, and two blanks separate it from the next. The
    // escaped name out/a\tb-001.pbm has 16 characters, so "file" is followed by 14 blanks. Numbers
    // such as 12 and 1 stand at the right of their column and text at the left.
    const std::string table = ListingTable(images, "in/a.pdf");
    EXPECT_EQ(
        table.substr(0, table.find('\n')),
        "page  number  file              kind  width  height  colorspace  bpc  filters         "
        "       stored  inline  stencil  annotation  repeat  alpha  object  gen  bbox"
        "               ppi        skipped  input");
    EXPECT_NE(
        table.find("\n  12       1  out/a\\tb-001.pbm  pbm     640     480  -             1  -"),
        std::string::npos)
        << table;
}

// Names are bytes from outside: in a listing or a status line they never break the line, and
// the escapes can be undone exactly (a backslash is escaped too).
TEST(ImageListing, NamesAreEscapedAlikeInListingsAndStatusLines) {
    // Control characters are escaped also when UTF-8 spells them in two bytes: C2 9B is shown as
    // two escapes, while C2 A0, which is no control character, is kept. That literal is written in
    // two pieces because the b after \x9B would otherwise be read as a further hex digit.
    const struct {
        const char* reason;
        std::string name;
        std::string shown;
    } rows[] = {
        {"plain", "out/a", "out/a"},
        {"tab", "a\tb", "a\\tb"},
        {"line feed forging a line", "nl\nDone: fake.pdf", "nl\\nDone: fake.pdf"},
        {"carriage return", "a\rb", "a\\rb"},
        {"backslash", "a\\nb", "a\\\\nb"},
        {"terminal escape", "a\x1b[2Jb", "a\\x1B[2Jb"},
        {"NUL-free control and DEL", std::string("a\x01\x7f", 3), "a\\x01\\x7F"},
        {"C1 control in UTF-8", "a\xC2\x9B" "b", "a\\xC2\\x9Bb"},
        {"other UTF-8 kept", "caf\xC3\xA9 \xC2\xA0", "caf\xC3\xA9 \xC2\xA0"},
        {"invalid UTF-8 kept as bytes", "a\xFF\xC2", "a\xFF\xC2"},
    };
    for (const auto& row : rows) {
        ImageRecord image = Image(1, 0, ImageKind::Ppm);
        image.file = row.name;
        const std::string line = ListingTabSeparated({image}, row.name);
        // The inner search finds the tab after the page and the outer one the tab after the
        // number, so the name starts one character further on.
        const size_t file = line.find('\t', line.find('\t') + 1) + 1; // the third column
        // The piece compared is one longer than the expected name and includes the tab after it,
        // so a name with extra characters at its end does not pass. The input column is last and
        // is checked up to the line feed in the same way.
        EXPECT_EQ(line.substr(file, row.shown.size() + 1), row.shown + "\t") << row.reason;
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), row.shown + "\n") << row.reason;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << row.reason;
        ExportOutcome done;
        done.written[2] = 1;
        EXPECT_EQ(StatusLine(row.name, row.name, done, false, false),
                  "Done: " + row.shown + " -> " + row.shown + " (1 image: 1 ppm)")
            << row.reason;
        // The reason of a failure can hold the name too, so the raw name is put into it and must
        // come out escaped there as well as in front.
        ExportOutcome failed;
        failed.failure = DocumentFailure::OutputFull;
        failed.failureText = "cannot write " + row.name;
        EXPECT_EQ(StatusLine(row.name, "", failed, false, false).find("Failed: " + row.shown + ": "),
                  0u)
            << row.reason;
        EXPECT_NE(StatusLine(row.name, "", failed, false, false).find("cannot write " + row.shown),
                  std::string::npos)
            << row.reason;
    }
}

} // namespace
