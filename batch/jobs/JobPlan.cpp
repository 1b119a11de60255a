/*
 * Checks or creates the output folder and gives each entry of a run its output root. PlanJobs
 * walks the entries in order and returns exactly one job for each, carrying earlier failures
 * through and turning folder problems into failures of that one document. The set of taken roots
 * lives for the whole call, so a root depends on the entries before it. Planning with
 * bCreateFolders goes through COutputFolder and PrepareJob, which make folders; planning without
 * it only computes names.
 */
#include "JobPlan.h"

#include "StatusLine.h"

#include "JobRules.h"
#include "OutputFolder.h"
#include "PathHelpers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates every missing level of folder; false with errno set when one cannot be made.
bool MakeFolders(const std::string& folder) {
    std::string path;
    size_t start = 0;
    // Works on growing prefixes: "a/b" makes "a" and then "a/b". The empty prefix before a leading
    // '/' and prefixes ending in '/' (from doubled or trailing separators) name no new level and
    // are skipped.
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        path = folder.substr(0, end);
        start = end + 1;
        if (path.empty() || path.back() == '/')
            continue;
        // EEXIST is accepted whatever the existing thing is, so the stat after the loop has to
        // prove that the last level is really a folder.
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        // stat succeeded and set no error, so errno is filled by hand: PrepareOutputFolder turns
        // it into the reason text.
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace

bool PrepareOutputFolder(const std::string& folder, bool bCreate, std::string& error) {
    struct stat st;
    // Either branch leaves its cause in errno. Only the stat branch fills st, which is why the
    // folder test below is limited to !bCreate; MakeFolders has made that test itself.
    if (bCreate ? !MakeFolders(folder) : stat(folder.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!bCreate && !S_ISDIR(st.st_mode)) {
        error = std::strerror(ENOTDIR);
        return false;
    }
    // Asked for the effective ids, which are the ones that create the files.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<PlannedJob> PlanJobs(const std::vector<InputEntry>& entries,
                                 const std::string& outputFolder, bool bSubFolders, bool bMirror,
                                 bool bCreateFolders) {
    std::vector<PlannedJob> jobs;
    jobs.reserve(entries.size());
    std::set<CString> takenRoots;
    CString base = outputFolder.c_str();
    AddTrailingBackslash(base);
    for (const InputEntry& entry : entries) {
        // An entry that failed earlier keeps its reason and an empty root, and takes no name away
        // from later documents.
        PlannedJob job{entry.path, "", entry.failure, entry.failureCode};
        if (!job.failure.empty()) {
            jobs.push_back(job);
            continue;
        }
        CString folder = base;
        // The mirrored folder becomes part of the root before names are compared, so equal titles
        // in different mirrored folders need no " (2)".
        if (bMirror && !entry.mirrorFolder.empty()) {
            folder += entry.mirrorFolder.c_str();
            COutputFolder mirrored;
            // bCreateFolders is tested first, so a listing never reaches Open and makes no folder.
            if (bCreateFolders && !mirrored.Open(outputFolder, entry.mirrorFolder, true)) {
                const bool bForeign = mirrored.Failure() == FolderFailure::ForeignLink;
                job.failure = bForeign ? mirrored.Reason()
                                       : std::string("cannot create the folder ") +
                                             folder.GetString() + ": " + mirrored.Reason();
                job.failureCode = bForeign ? kReasonForeignLink : kReasonCannotWrite;
                jobs.push_back(job);
                continue;
            }
        }
        // A bare file name has no separator, and so no title: name it from the current folder.
        const CString titlePath = entry.path.find('/') == std::string::npos
                                      ? CString(("./" + entry.path).c_str())
                                      : CString(entry.path.c_str());
        CString root;
        if (bCreateFolders) {
            JobTarget target;
            std::string reason;
            const JobPreparation preparation =
                PrepareJob(folder, titlePath, bSubFolders, takenRoots, root, &target, &reason);
            if (preparation != JobPreparation::Ready) {
                // A foreign link is reported with the bare reason and its own code; other failures
                // name the folder in front of the reason and count as not writable.
                const bool bForeign = preparation == JobPreparation::SubFolderForeignLink;
                job.failure = bForeign ? reason
                                       : "cannot use its sub folder " + target.strFolder.str() +
                                             ": " + reason;
                job.failureCode = bForeign ? kReasonForeignLink : kReasonCannotWrite;
                jobs.push_back(job);
                continue;
            }
        } else {
            // MakeJobTarget only reads the set, so the root must be reserved here by hand;
            // PrepareJob does this itself in the other branch.
            root = MakeJobTarget(folder, DocumentTitle(titlePath), bSubFolders, takenRoots).strRoot;
            takenRoots.insert(root);
        }
        job.root = root.GetString();
        jobs.push_back(job);
    }
    return jobs;
}
