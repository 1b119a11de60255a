#include "ProfileFile.h"

#include "CString.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::string Trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return CString(a).CompareNoCase(b.c_str()) == 0;
}

// The name of a "[name]" line, trimmed; false for any other line.
bool ParseSection(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// The trimmed name and value of a "name=value" line; false for comments and other lines.
bool ParseKey(const std::string& line, std::string& name, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[')
        return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    name = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

enum class ReadResult { Ok, Missing, Failed };

// The UTF-8 byte-order mark that some editors put at the start of a file.
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Reads file whole. It is opened without blocking, so a FIFO or a device of that name cannot
// hang the caller, and only a regular file is read.
ReadResult ReadWholeFile(const char* file, std::string& content) {
    content.clear();
    int fd = open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ReadResult::Failed;
    }
    char chunk[8192];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        content.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return ReadResult::Ok;
}

// Removes a byte-order mark from the start of content; true when there was one.
bool StripByteOrderMark(std::string& content) {
    if (content.compare(0, 3, kByteOrderMark) != 0)
        return false;
    content.erase(0, 3);
    return true;
}

// Lines without their terminators; a final line break does not start another line.
std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Replaces target by content atomically: a new file in the same folder, flushed to disk, then
// renamed over the target. On any failure the target is untouched and the new file removed.
bool ReplaceFile(const std::string& target, const std::string& content, const struct stat* old) {
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = (slash == std::string::npos ? std::string() : folder + "/") + "." + name + ".tmp" +
               std::to_string(getpid()) + "." + std::to_string(counter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, content) && fsync(fd) == 0;
    if (ok && old) {
        // Keep the replaced file's permissions and, where allowed, its owner.
        ok = fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && (old->st_uid != geteuid() || old->st_gid != getegid()))
            (void)!fchown(fd, old->st_uid, old->st_gid);
    }
    if (close(fd) != 0)
        ok = false;
    if (ok && rename(temp.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the new content is complete either way.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}
} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file) {
    if (!buffer || size == 0)
        return 0;
    std::string result = defaultValue ? defaultValue : "";
    std::string content;
    if (section && key && file && ReadWholeFile(file, content) == ReadResult::Ok) {
        StripByteOrderMark(content);
        std::string wantSection = Trim(section), wantKey = Trim(key), name, value;
        bool inSection = false, sectionSeen = false;
        for (const std::string& line : SplitLines(content)) {
            if (ParseSection(line, name)) {
                if (sectionSeen)
                    break; // only the first section of that name counts
                inSection = SameName(name, wantSection);
                sectionSeen = inSection;
            } else if (inSection && ParseKey(line, name, value) && SameName(name, wantKey)) {
                result = value;
                break;
            }
        }
    }
    size_t n = result.size() < size ? result.size() : size - 1;
    std::memcpy(buffer, result.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section || !key || !file || !*file)
        return FALSE;
    std::string wantSection = Trim(section), wantKey = Trim(key);
    // Names that could not be read back as written are refused rather than stored broken.
    if (wantSection.empty() || wantKey.empty() ||
        wantSection.find_first_of("]\r\n") != std::string::npos ||
        wantKey.find_first_of("=\r\n") != std::string::npos || wantKey[0] == '[' ||
        wantKey[0] == ';' || wantKey[0] == '#')
        return FALSE;

    // Write through a symbolic link to the file it names, as an in-place write would.
    std::string target = file;
    char resolved[PATH_MAX];
    struct stat linkStat {};
    if (lstat(file, &linkStat) == 0 && S_ISLNK(linkStat.st_mode) && realpath(file, resolved))
        target = resolved;

    struct stat old {};
    bool exists = stat(target.c_str(), &old) == 0;
    std::string content;
    if (exists) {
        // A file the user may not write keeps its content, as it would with an in-place write;
        // one without any write bit is read-only on purpose and stays so even for root.
        if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)
            return FALSE;
        if (ReadWholeFile(target.c_str(), content) != ReadResult::Ok)
            return FALSE;
    }
    // The mark is no part of the first line; it is written back as it was found.
    bool byteOrderMark = StripByteOrderMark(content);

    size_t firstBreak = content.find('\n');
    std::string eol =
        firstBreak != std::string::npos && firstBreak > 0 && content[firstBreak - 1] == '\r'
            ? "\r\n"
            : "\n";
    std::vector<std::string> lines = SplitLines(content);

    std::string newLine;
    if (value) {
        // A line break in the value would start a line of its own: keep the first line only.
        std::string v = value;
        v = v.substr(0, v.find_first_of("\r\n"));
        newLine = wantKey + "=" + v;
    }

    size_t sectionAt = lines.size();
    std::string name, current;
    for (size_t i = 0; i < lines.size(); ++i)
        if (ParseSection(lines[i], name) && SameName(name, wantSection)) {
            sectionAt = i;
            break;
        }

    if (sectionAt == lines.size()) {
        if (!value)
            return TRUE; // nothing to remove
        lines.push_back("[" + wantSection + "]");
        lines.push_back(newLine);
    } else {
        size_t end = sectionAt + 1;
        while (end < lines.size() && !ParseSection(lines[end], name))
            ++end;
        size_t keyAt = end, lastFilled = sectionAt;
        for (size_t i = sectionAt + 1; i < end; ++i) {
            if (!Trim(lines[i]).empty())
                lastFilled = i;
            if (keyAt == end && ParseKey(lines[i], name, current) && SameName(name, wantKey))
                keyAt = i;
        }
        if (keyAt != end) {
            if (value)
                lines[keyAt] = newLine;
            else
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(keyAt));
        } else if (value) {
            // After the section's last line, so blank lines before the next section stay there.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1), newLine);
        } else {
            return TRUE;
        }
    }

    std::string out = byteOrderMark ? kByteOrderMark : "";
    for (const std::string& line : lines)
        out += line + eol;
    return ReplaceFile(target, out, exists ? &old : nullptr) ? TRUE : FALSE;
}
