#pragma once
// --clean: the image files each document of a run wrote, and the removal of the others of its
// root (an earlier run's) once it has been exported, through the output folder opened as the
// run began (never through a path that another user may have swapped for a link meanwhile).
#include <cstddef>
#include <map>
#include <set>
#include <string>

class COutputLock;

class CStaleFiles {
public:
    // Document k (a plan entry) wrote file.
    void Written(size_t k, const std::string& file) { m_written[k].insert(file); }
    // Removes the regular files beside root that name images of root by pattern (--name; "":
    // ROOT-NNN.ext) and that document k did not write (RemoveStaleFiles below the folder that
    // output holds open), and forgets k. Links and folders of those names stay.
    void Clean(size_t k, const std::string& root, const std::string& pattern,
               const COutputLock& output);
    // Forgets what document k wrote (it failed: nothing is removed for it).
    void Forget(size_t k) { m_written.erase(k); }

private:
    std::map<size_t, std::set<std::string>> m_written;
};

// Removes the regular files ROOT-NNN.ext of root (a path below folder, the one that folderFd
// was opened on) that are not in written (paths as the image records give them). Reaches
// root's folder from folderFd one level at a time, following no link, and removes with unlinkat
// there: a level swapped for a link (or anything but a folder) removes nothing, nor does a root
// outside folder. Returns the number of files removed.
int RemoveStaleFiles(int folderFd, const std::string& folder, const std::string& root,
                     const std::set<std::string>& written, const std::string& pattern = "");
