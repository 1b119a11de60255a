/*
 * Spools standard input to a file in a fresh temporary folder and deletes both on destruction.
 * Read records each path as soon as it exists, so the destructor also cleans up after a Read that
 * failed partway.
 */
#include "CStdinDocument.h"

#include "InputCollection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CStdinDocument::~CStdinDocument() {
    // The file goes first, because rmdir removes only an empty folder.
    if (!m_path.empty())
        unlink(m_path.c_str());
    if (!m_folder.empty())
        rmdir(m_folder.c_str());
}

bool CStdinDocument::Read(const std::string& title, std::string& error) {
    std::string bytes;
    if (!ReadWholeFile("-", bytes, error))
        return false;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/folinex-stdin-XXXXXX";
    if (!mkdtemp(&folder[0])) {
        error = std::strerror(errno);
        return false;
    }
    m_folder = folder;
    const std::string path = folder + "/" + title + ".pdf";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    m_path = path;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so done advances by what it took and the loop
        // sends the rest.
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    close(fd);
    return true;
}
