#pragma once
// One image file being written: it has no name (or a hidden temporary one) until Commit gives it
// its final name, replacing a file of that name; a file that is not committed leaves nothing
// behind. Used by one thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CFileKeeper;
class CFileSink;

// What failed of a file, by what it means for the export.
enum class FileFailure {
    None,
    OutputFull, // no space, quota or file size limit (ENOSPC, EDQUOT, EFBIG): later files fail too
    CannotCreate, // the file cannot be started: a folder or an unwritable file at its name, or no
                  // file can be created in its folder
    CannotWrite,  // its bytes cannot be written
    CannotName,   // the complete file cannot be given its name
};

// The result of an ImageFile call: the failure and the system's errno (0 with None).
struct FileResult {
    FileFailure failure = FileFailure::None;
    int error = 0;
    explicit operator bool() const { return failure == FileFailure::None; }
};

class ImageFile {
public:
    // The longest root name (the part of a root after its folder) whose files ROOT-NNN.ext and
    // their hidden names ".ROOT-NNN.ext.PID-ID.tmp" all fit in the 255 bytes a file name may
    // take: 255 less the dot, "-" and 10 digits, ".ext", and ".PID-ID.tmp" (7 digits, 16 hex).
    static constexpr size_t kMaxRootNameBytes = 210;
    // The part of a root name that names its share roots (see ShareRootName): room is left for
    // the dot and "-share-" PID "-" DOC "-" SHARE (7 digits, 20, 10).
    static constexpr size_t kMaxShareRootBytes = kMaxRootNameBytes - 1 - 7 - 7 - 1 - 20 - 1 - 10;

    ImageFile() = default;
    ~ImageFile(); // discards an uncommitted file
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Starts the file that Commit will name path: unnamed in path's folder where the file system
    // allows it, else under a hidden temporary name there. A path whose file exists but may not
    // be written is refused, as opening it for writing would be.
    // folderFd >= 0: path is taken relative to that open folder (borrowed, open until Commit or
    // Discard), so the file lands there whatever is linked in at the folder's path meanwhile.
    // sink: where the bytes go (borrowed, outlives the file); null: straight to the system.
    // keeper: offered the complete unnamed file at Commit in place of its naming (borrowed,
    // outlives the file); null: Commit names it.
    // Every call's failure is also kept as Status(); later writes then fail with it too.
    FileResult Open(const std::string& path, int folderFd = -1, CFileSink* sink = nullptr,
                    CFileKeeper* keeper = nullptr);
    // Appends size bytes (buffered).
    FileResult Write(const void* data, size_t size);
    // Writes out the buffer so that Fd() can be written directly.
    FileResult Flush();
    // The descriptor, for writes past the buffer (after Flush); -1 when not open.
    int Fd() const { return m_fd; }
    // Notes bytes written to Fd() directly, so that Size() counts them.
    void AddDirectBytes(int64_t bytes) { m_nSize += bytes; }
    // Notes that a direct write to Fd() failed with error (EIO when 0).
    void NoteDirectFailure(int error) { Fail(FileFailure::CannotWrite, error); }
    // Flushes and gives the file its final name, or hands the unnamed file to the keeper that
    // takes it; on failure the file is discarded.
    FileResult Commit();
    // Drops the file; nothing stays behind. Harmless when not open.
    void Discard();

    // The first failure since Open; None when there was none.
    FileResult Status() const { return m_status; }
    // Bytes written so far, buffered ones included.
    int64_t Size() const { return m_nSize; }

    // Whether name is ROOT-NNN.ext for rootName: three or more digits, an extension the export
    // writes (any ImageKind's).
    static bool IsImageFileOf(const std::string& name, const std::string& rootName);
    // Whether name is a hidden temporary of such a file: exactly ".ROOT-NNN.ext.PID-ID.tmp".
    static bool IsTemporaryOf(const std::string& name, const std::string& rootName);
    // The hidden root name under which share share of document doc of a page-split run, whose
    // coordinator is process coordinator, writes its files beside those of rootName:
    // "." ROOT "-share-" PID "-" DOC "-" SHARE, ROOT being rootName cut to its first
    // kMaxShareRootBytes bytes, so the result is never longer than kMaxRootNameBytes. Pure.
    static std::string ShareRootName(const std::string& rootName, long coordinator, size_t doc,
                                     int share);
    // Whether name is a file of a share root of rootName (ShareRootName for some numbers, then
    // "-NNN.ext" as IsImageFileOf); coordinator, when given, receives its coordinator's PID.
    static bool IsShareFileOf(const std::string& name, const std::string& rootName,
                              long* coordinator = nullptr);
    // Removes the regular files in the open folder folderFd (borrowed) that IsTemporaryOf
    // rootName, and those that IsShareFileOf rootName whose coordinator is no longer running:
    // hidden names a run killed while replacing a file, or while it split a document by pages,
    // left behind. A running coordinator's (this run's own, another's) stay. Returns how many.
    static int RemoveLeftTemporaries(int folderFd, const std::string& rootName);

private:
    // Keeps the first failure (OutputFull for the errors that mean it; EIO when error is 0) and
    // returns it.
    FileResult Fail(FileFailure failure, int error);
    FileResult WriteOut(const unsigned char* data, size_t size);

    int m_nFolder = -1; // folder descriptor the names are relative to, or AT_FDCWD
    std::string m_strPath;
    std::string m_strTempPath; // hidden name while writing; empty for an unnamed file
    bool m_bAbsent = false;    // no file had the final name at Open
    int m_fd = -1;
    CFileSink* m_pSink = nullptr;
    CFileKeeper* m_pKeeper = nullptr;
    FileResult m_status;
    int64_t m_nSize = 0;
    int64_t m_nWrittenOut = 0; // bytes handed to the system
    std::vector<unsigned char> m_buffer;
};
