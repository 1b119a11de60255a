#pragma once
// --clean: the image files each document of a run wrote, and the removal of the others of its
// root (an earlier run's) once it has been exported.
#include <cstddef>
#include <map>
#include <set>
#include <string>

class CStaleFiles {
public:
    // Document k (a plan entry) wrote file.
    void Written(size_t k, const std::string& file) { m_written[k].insert(file); }
    // Removes the regular files beside root that name images of root by pattern (--name; "":
    // ROOT-NNN.ext) and that document k did not write, and forgets k. Links and folders of
    // those names stay.
    void Clean(size_t k, const std::string& root, const std::string& pattern);
    // Forgets what document k wrote (it failed: nothing is removed for it).
    void Forget(size_t k) { m_written.erase(k); }

private:
    std::map<size_t, std::set<std::string>> m_written;
};
