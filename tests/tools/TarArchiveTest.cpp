// --tar: the archive unpacked by libarchive holds the names and bytes of a folder run, in the
// same order and with the same bytes for every -j; an archive that cannot be used is refused
// before anything is written, and one that fails midway (a full disk, a reader gone) stops the
// run without reporting the document whose files did not make it.
#include "ChildProcess.h"
#include "FileTree.h"
#include "PdfWriter.h"
#include "TempDir.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the built export tool as a child process in a temporary folder and judges it from outside,
// by its exit status, its two output streams and the files it leaves. WriteInputs makes the same
// two documents for each test. A plain folder run is the reference for an archive's names and
// bytes, and the tool's own JSON report is the reference for their order. Where leftovers matter,
// TMPDIR points at a folder of the test's own, so a forgotten staging folder can be seen.
// RunIntoClosedPipe spawns the tool by hand, because that case needs a standard output that nobody
// reads.
const std::string kGrey = "/ColorSpace /DeviceGray /BitsPerComponent 8";

// The entries of a tar archive as libarchive reads them, in order; false when it cannot read
// all of it.
bool Unpack(const std::string& bytes, std::vector<std::pair<std::string, std::string>>& entries) {
    entries.clear();
    struct archive* a = archive_read_new();
    // Only the tar format is enabled and no decompression filter, so a compressed archive does not
    // pass as a tar here.
    archive_read_support_format_tar(a);
    bool bRead = archive_read_open_memory(a, bytes.data(), bytes.size()) == ARCHIVE_OK;
    archive_entry* entry = nullptr;
    int result = ARCHIVE_OK;
    while (bRead && (result = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        // The buffer takes the size the header states, and the read must then fill it exactly. A
        // short read or an error (a negative count) clears bRead and ends the loop. An empty entry
        // asks for 0 bytes and gets 0, which counts as read.
        std::string data(static_cast<size_t>(archive_entry_size(entry)), '\0');
        bRead =
            archive_read_data(a, data.data(), data.size()) == static_cast<la_ssize_t>(data.size());
        entries.emplace_back(archive_entry_pathname(entry), data);
    }
    // Only ARCHIVE_EOF proves that the whole archive was read. A damaged header leaves another
    // code in result, and after a failed open or a short entry result is still ARCHIVE_OK, so each
    // of these gives false.
    bRead = bRead && result == ARCHIVE_EOF;
    archive_read_free(a);
    return bRead;
}

// Two documents: a of 12 pages of 3 images, b of one page.
void WriteInputs(const TempDir& dir) {
    PdfWriter a;
    for (int page = 0; page < 12; ++page) {
        std::vector<int> images;
        // The first byte is page * 3 + i, from 0 to 35, so no two images of a hold the same data
        // and a swapped or repeated entry shows up in the comparison. The braces build the string
        // from its characters, which keeps the zero byte of the first image.
        for (int i = 0; i < 3; ++i)
            images.push_back(a.AddImage(2, 1, kGrey, std::string{char(page * 3 + i), 'x'}));
        a.AddImagePage(images);
    }
    ASSERT_TRUE(a.WriteTo(dir / "a.pdf"));
    PdfWriter b;
    b.AddImagePage({b.AddImage(1, 1, kGrey, "b")});
    ASSERT_TRUE(b.WriteTo(dir / "b.pdf"));
}

TEST(TarArchive, HoldsTheNamesAndBytesOfAFolderRunForEveryJobCount) {
    TempDir dir;
    WriteInputs(dir);
    const std::vector<std::vector<std::string>> variants = {
        {}, {"--subfolders"}, {"--name", "{title}-p{page}-{n}", "--png"}};
    for (const std::vector<std::string>& variant : variants) {
        SCOPED_TRACE(variant.empty() ? "plain" : variant[0]);
        std::vector<std::string> folderRun = {FOLINEX_EXPORT_TOOL, "-o", "out"};
        folderRun.insert(folderRun.end(), variant.begin(), variant.end());
        folderRun.insert(folderRun.end(), {"a.pdf", "b.pdf"});
        // A folder left by the variant before would add its files to this reference and upset the
        // count below.
        std::filesystem::remove_all(dir / "out");
        ASSERT_EQ(RunChild(folderRun, dir.path()).status, 0);
        const std::map<std::string, std::string> folder = FileTree(dir / "out");
        // 12 pages of 3 images make 36 files, and the one image of b.pdf makes 37.
        ASSERT_EQ(folder.size(), 37u);
        std::string first;
        for (const char* jobs : {"1", "2", "3"}) {
            SCOPED_TRACE(std::string("-j ") + jobs);
            std::vector<std::string> tarRun = {
                FOLINEX_EXPORT_TOOL, "-j", jobs, "--json", "--tar", "out.tar"};
            tarRun.insert(tarRun.end(), variant.begin(), variant.end());
            tarRun.insert(tarRun.end(), {"a.pdf", "b.pdf"});
            const ChildRun run = RunChild(tarRun, dir.path());
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string bytes = ReadFile(dir / "out.tar");
            std::vector<std::pair<std::string, std::string>> entries;
            ASSERT_TRUE(Unpack(bytes, entries));
            // The map allows a comparison with the folder whatever the order. It would also hide
            // an entry stored twice, which the ordered list of names below still shows.
            const std::map<std::string, std::string> unpacked(entries.begin(), entries.end());
            EXPECT_EQ(unpacked, folder);
            // Document by document, each in its report order.
            std::vector<std::string> reported;
            for (const std::string& line : Lines(run.out)) {
                const nlohmann::json report = nlohmann::json::parse(line);
                if (report.contains("images"))
                    for (const auto& image : report["images"])
                        reported.push_back(image["file"]);
            }
            std::vector<std::string> names;
            for (const auto& entry : entries)
                names.push_back(entry.first);
            EXPECT_EQ(names, reported) << "the report names the archive's entries, in order";
            // The run with -j 1 comes first and sets the bytes that the runs with 2 and 3 jobs,
            // and then the run to standard output, have to match.
            if (first.empty())
                first = bytes;
            EXPECT_EQ(bytes, first) << "the same archive for every -j";
        }
        // The same stream on standard output.
        std::vector<std::string> toStdout = {FOLINEX_EXPORT_TOOL, "-j", "2", "--tar", "-"};
        toStdout.insert(toStdout.end(), variant.begin(), variant.end());
        toStdout.insert(toStdout.end(), {"a.pdf", "b.pdf"});
        const ChildRun run = RunChild(toStdout, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, first);
    }
}

TEST(TarArchive, ArchivesThatCannotWorkAreRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    WriteInputs(dir);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "tmp").c_str(), 0755), 0);
    // The / of TempDir binds tighter than +, so this is "TMPDIR=" followed by the full path of the
    // folder.
    const std::vector<std::string> env = {"TMPDIR=" + dir / "tmp"};
    const struct {
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {{"--tar", "-", "--json"}, "--tar does not go with --json on standard output"},
        {{"--tar", "x.tar", "--list"}, "--tar does not go with --list"},
        {{"--tar", "x.tar", "--clean"}, "--tar does not go with --clean"},
        {{"--tar", "x.tar", "-o", "out"}, "--tar does not go with --output"},
        {{"--tar", "folder"}, "--tar cannot write the archive folder: Is a directory"},
        {{"--tar", "missing/x.tar"}, "--tar cannot write the archive missing/x.tar: No such file"},
        {{"--tar", ""}, "--tar needs a non-empty value"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {FOLINEX_EXPORT_TOOL};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back("a.pdf");
        const ChildRun run = RunChild(args, dir.path(), &env);
        EXPECT_EQ(run.status, 2) << row.message;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // The exact list catches both a stray x.tar and a stray out folder: the folder must hold
        // just what the test put there, after each row in turn.
        EXPECT_EQ(ListFolder(dir.path()),
                  (std::vector<std::string>{"a.pdf", "b.pdf", "folder", "tmp"}))
            << row.message;
        EXPECT_TRUE(ListFolder(dir / "tmp").empty()) << "no staging folder left";
    }
}

// Runs the tool with standard output a pipe whose reader has gone; its standard error to errPath.
int RunIntoClosedPipe(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& errPath) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    // The read end has to be closed before the tool starts. While the test still held it, the
    // tool's writes would succeed until the pipe was full and then block, and waitpid would not
    // return.
    close(fds[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Spawn actions run in the order they are added, so errPath is opened before the child changes
    // to cwd.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> argv = ExecPointers(args);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    int status = 0;
    // posix_spawn returns its error number, and waitpid is skipped when nothing was started. A
    // tool killed by SIGPIPE has not exited by itself and gives -1, which the caller can tell from
    // the status 1 it expects.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(TarArchive, AFullDiskOrABrokenPipeStopsTheRunWithNothingHalfReported) {
    TempDir dir;
    WriteInputs(dir);
    ASSERT_EQ(mkdir((dir / "tmp").c_str(), 0755), 0);
    const std::vector<std::string> env = {"TMPDIR=" + dir / "tmp"};
    // A full disk: every write to /dev/full fails.
    const ChildRun full =
        RunChild({FOLINEX_EXPORT_TOOL, "--json", "-j", "2", "--tar", "/dev/full", "a.pdf", "b.pdf"},
                 dir.path(), &env);
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_NE(full.err.find("cannot write the archive /dev/full: No space left on device; the "
                            "documents from a.pdf on are not in it"),
              std::string::npos)
        << full.err;
    // The report may still hold lines, but none with an "input" field, which is how a document's
    // line is known. With -j 2, b.pdf must not be reported either, although only the writing of
    // the archive failed.
    for (const std::string& line : Lines(full.out))
        EXPECT_EQ(nlohmann::json::parse(line).count("input"), 0u)
            << "no document reported: " << line;
    EXPECT_EQ(full.err.find("Done:"), std::string::npos) << full.err;
    EXPECT_TRUE(ListFolder(dir / "tmp").empty()) << "the staging folder is removed";
    // A reader gone from standard output.
    const int status = RunIntoClosedPipe(
        {FOLINEX_EXPORT_TOOL, "-j", "2", "--tar", "-", "a.pdf", "b.pdf"}, dir.path(), dir / "err");
    EXPECT_EQ(status, 1);
    const std::string err = ReadFile(dir / "err");
    EXPECT_NE(err.find("cannot write the archive -: Broken pipe"), std::string::npos) << err;
    EXPECT_EQ(err.find("Done:"), std::string::npos) << err;
}

} // namespace
