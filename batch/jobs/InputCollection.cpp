/*
 * Expands the inputs of a run into an ordered list of entries, and holds the helpers that read and
 * split path lists. CollectInputs sends a folder to Collector::Search and anything else straight
 * to AddDocument, and both append to the same list, so the order of the entries is the order of
 * discovery. Files and folders are recognised by device and inode in sets shared by all inputs,
 * which is what removes repeats across inputs and ends link loops. Problems with a folder do not
 * stop the run but become entries with a failure text and code.
 */
#include "InputCollection.h"

#include "StatusLine.h"

#include "JobRules.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using FileId = std::pair<dev_t, ino_t>;

struct Collector {
    bool bRecursive;
    std::vector<InputEntry> entries;
    std::set<FileId> files;   // documents taken so far
    std::set<FileId> folders; // folders searched so far

    // Adds path unless its file was taken already; true when added.
    bool AddDocument(const std::string& path, const std::string& mirrorFolder) {
        struct stat st;
        // stat follows links, so a link and its target count as one file. When stat fails there is
        // no identity to compare and the path is added as it is, so a missing file named twice
        // gives two entries.
        if (stat(path.c_str(), &st) == 0 && !files.insert({st.st_dev, st.st_ino}).second)
            return false;
        entries.push_back({path, mirrorFolder, "", ""});
        return true;
    }

    // Kept apart from 0 and -1 so that a folder met again is neither reported as empty nor as
    // unreadable.
    static constexpr long kSearchedBefore = -2;

    // Searches folder (written with a trailing '/') whose mirrored part is relative; returns the
    // number of PDF files seen (taken or taken before), -1 (with errorNumber) when the folder
    // cannot be read, or kSearchedBefore.
    long Search(const std::string& folder, const std::string& relative, int& errorNumber) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) {
            errorNumber = errno;
            return -1;
        }
        struct stat self;
        // The identity is taken from the opened folder itself and recorded before any sub folder
        // is entered, so a link back to a parent is recognised and the recursion ends.
        if (fstat(dirfd(dir), &self) == 0 && !folders.insert({self.st_dev, self.st_ino}).second) {
            closedir(dir);
            return kSearchedBefore; // a link loop, or a second way to the same folder
        }
        // All names are read and the folder closed before descending, so deep trees do not hold
        // one open descriptor per level. Sorting makes the result independent of the order in
        // which readdir delivers names.
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        long found = 0;
        for (const std::string& name : names) {
            const std::string path = folder + name;
            struct stat st;
            // A link to a folder counts as a folder. A name whose stat fails counts as a file, so
            // a dangling link called "x.pdf" is still taken as a document.
            const bool bFolder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            if (bFolder && bRecursive) {
                int subError = 0;
                const long sub = Search(path + "/", relative + name + "/", subError);
                // An unreadable sub folder becomes an entry of its own and the search goes on with
                // its siblings. It adds nothing to the count, and neither does one searched
                // before.
                if (sub == -1)
                    entries.push_back(
                        {path, "",
                         std::string("cannot read the folder: ") + std::strerror(subError),
                         kReasonCannotOpen});
                else if (sub > 0)
                    found += sub;
            } else if (!bFolder && HasPdfExtension(name.c_str())) {
                // Counted even when AddDocument refuses the file as a repeat: otherwise a folder
                // whose documents were all taken earlier would be reported as having no PDF files.
                AddDocument(path, relative);
                ++found;
            }
        }
        return found;
    }
};

// The parts of a path between separators, with "." dropped and ".." taking one back; leading
// ".." that cannot be taken back are kept.
std::vector<std::string> NormalParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." removes a real part but not another "..": "a/../../b" loses "a", keeps the
            // second ".." and ends as "..", "b".
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

} // namespace

std::vector<std::string> SplitPathList(const std::string& bytes, bool bNul) {
    std::vector<std::string> paths;
    const char end = bNul ? '\0' : '\n';
    size_t start = 0;
    while (start < bytes.size()) {
        size_t stop = bytes.find(end, start);
        if (stop == std::string::npos)
            stop = bytes.size();
        std::string path = bytes.substr(start, stop - start);
        // Only line-based lists lose a trailing '\r'; with NUL as the end mark a name is taken
        // byte for byte.
        if (!bNul && !path.empty() && path.back() == '\r')
            path.pop_back();
        if (!path.empty())
            paths.push_back(path);
        start = stop + 1;
    }
    return paths;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    // Standard input is borrowed, not opened here, so the exits below close only other
    // descriptors.
    const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            if (fd != STDIN_FILENO)
                close(fd);
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    if (fd != STDIN_FILENO)
        close(fd);
    return true;
}

std::string MirrorFolderOfFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    std::vector<std::string> parts;
    // Relative paths stay relative while they remain below the current folder: "a/../b/c.pdf"
    // gives "b/". With "/home/u" as the current folder, "../x/c.pdf" begins with ".." and is
    // resolved again as "/home/u/../x", giving "home/x/".
    if (!path.empty() && path[0] != '/') {
        parts = NormalParts(folder);
        if (!parts.empty() && parts.front() == "..") {
            // Outside the current folder: name it by its absolute folder.
            char cwd[PATH_MAX];
            parts = NormalParts(std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + folder);
        }
    } else {
        parts = NormalParts(folder);
        // ".." above the root stays at the root.
        parts.erase(std::remove(parts.begin(), parts.end(), std::string("..")), parts.end());
    }
    std::string mirrored;
    for (const std::string& part : parts)
        mirrored += part + "/";
    return mirrored;
}

std::vector<InputEntry> CollectInputs(const std::vector<std::string>& inputs, bool bRecursive) {
    // One collector serves all inputs, so a file named directly and found again in a later folder
    // is listed once, at its first place.
    Collector collector{bRecursive, {}, {}, {}};
    for (const std::string& input : inputs) {
        struct stat st;
        if (stat(input.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            collector.AddDocument(input, MirrorFolderOfFile(input));
            continue;
        }
        std::string folder = input;
        if (folder.back() != '/')
            folder += '/';
        int errorNumber = 0;
        const long found = collector.Search(folder, "", errorNumber);
        // A folder already searched for an earlier input returns kSearchedBefore, matches neither
        // case and adds no entry.
        if (found == -1)
            collector.entries.push_back(
                {input, "", std::string("cannot read the folder: ") + std::strerror(errorNumber),
                 kReasonCannotOpen});
        else if (found == 0)
            collector.entries.push_back({input, "", "no PDF files in " + input, kReasonNoPdfFiles});
    }
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // list would be copied.
    return std::move(collector.entries);
}
