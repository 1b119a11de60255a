#pragma once
// One image file being written: it has no name (or a hidden temporary one) until Commit gives it
// its final name, replacing a file of that name; a file that is not committed leaves nothing
// behind. Used by one thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ImageFile {
public:
    // The longest root name (the part of a root after its folder) whose files ROOT-NNN.ext and
    // their hidden names ".ROOT-NNN.ext.PID-N.tmp" all fit in the 255 bytes a file name may
    // take: 255 less the dot, "-" and 10 digits, ".ext", and ".PID-N.tmp" (7 and 10 digits).
    static constexpr size_t kMaxRootNameBytes = 216;

    ImageFile() = default;
    ~ImageFile(); // discards an uncommitted file
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Starts the file that Commit will name path: unnamed in path's folder where the file system
    // allows it, else under a hidden temporary name there. A path whose file exists but may not
    // be written is refused, as opening it for writing would be. False with Error() set.
    // folderFd >= 0: path is taken relative to that open folder (borrowed, open until Commit or
    // Discard), so the file lands there whatever is linked in at the folder's path meanwhile.
    bool Open(const std::string& path, int folderFd = -1);
    // Appends size bytes (buffered). False with Error() set; later writes then fail too.
    bool Write(const void* data, size_t size);
    // Writes out the buffer so that Fd() can be written directly. False with Error() set.
    bool Flush();
    // The descriptor, for writes past the buffer (after Flush); -1 when not open.
    int Fd() const { return m_fd; }
    // Notes bytes written to Fd() directly, so that Size() counts them.
    void AddDirectBytes(int64_t bytes) { m_nSize += bytes; }
    // Notes that a direct write to Fd() failed with error (EIO when 0).
    void NoteDirectFailure(int error) { Fail(error); }
    // Flushes and gives the file its final name. False with Error() set (the file is discarded).
    bool Commit();
    // Drops the file; nothing stays behind. Harmless when not open.
    void Discard();

    // errno of the first failure, 0 when none.
    int Error() const { return m_nError; }
    // Bytes written so far, buffered ones included.
    int64_t Size() const { return m_nSize; }

    // Whether name is ROOT-NNN.ext for rootName: three or more digits, an extension the export
    // writes.
    static bool IsImageFileOf(const std::string& name, const std::string& rootName);
    // Whether name is a hidden temporary of such a file: exactly ".ROOT-NNN.ext.PID-N.tmp".
    static bool IsTemporaryOf(const std::string& name, const std::string& rootName);
    // Removes the regular files in the open folder folderFd (borrowed) that IsTemporaryOf
    // rootName: hidden names a run killed while replacing a file left behind. Returns how many.
    static int RemoveLeftTemporaries(int folderFd, const std::string& rootName);

    // Test seam: every file fails its write with error once it holds more than bytes (-1: never).
    static void SetWriteFailureAfter(int64_t bytes, int error);

private:
    bool Fail(int error);
    bool WriteOut(const unsigned char* data, size_t size);

    int m_nFolder = -1;        // folder descriptor the names are relative to, or AT_FDCWD
    std::string m_strPath;
    std::string m_strTempPath; // hidden name while writing; empty for an unnamed file
    bool m_bAbsent = false;    // no file had the final name at Open
    int m_fd = -1;
    int m_nError = 0;
    int64_t m_nSize = 0;
    int64_t m_nWrittenOut = 0; // bytes handed to the system
    std::vector<unsigned char> m_buffer;
};
