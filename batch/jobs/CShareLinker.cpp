#include "CShareLinker.h"

#include "ImageName.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr size_t kMostKept = 4096;

// Half the descriptors the process may open, so that the export keeps room for its own. The
// soft limit many systems set (1024) is there for select(), which no worker uses: it is raised
// toward the hard limit first, in this worker only.
size_t DescriptorBudget() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const rlim_t wanted = 2 * kMostKept;
    if (limit.rlim_cur < wanted && limit.rlim_max > limit.rlim_cur) {
        limit.rlim_cur = std::min(limit.rlim_max, wanted);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0 && getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 0;
    }
    return std::min<size_t>(static_cast<size_t>(limit.rlim_cur) / 2, kMostKept);
}

} // namespace

CShareLinker::CShareLinker(ShareSlot* slots, int share, std::string root, std::string pattern,
                           int maxImages, std::function<void(const ImageRecord&)> onImage)
    : m_pSlots(slots), m_nShare(share), m_strRoot(std::move(root)),
      m_strPattern(std::move(pattern)), m_nMaxImages(maxImages), m_onImage(std::move(onImage)),
      m_nBudget(DescriptorBudget()) {}

CShareLinker::~CShareLinker() {
    CloseJustKept();
    for (const Held& held : m_held)
        if (held.fd >= 0)
            close(held.fd);
    if (m_nFolder >= 0)
        close(m_nFolder);
}

void CShareLinker::CloseJustKept() {
    if (m_nJustKept < 0)
        return;
    close(m_nJustKept);
    m_nJustKept = -1;
    --m_nKept;
}

bool CShareLinker::Keep(int fd, int folderFd, const std::string& path) {
    if (m_nKept >= m_nBudget)
        return false;
    if (m_nFolder < 0)
        m_nFolder = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (m_nFolder < 0)
        return false;
    CloseJustKept(); // a file whose record never came: it was not reported
    m_nJustKept = fd;
    m_strJustKept = NameOf(path);
    ++m_nKept;
    return true;
}

void CShareLinker::OnImage(const ImageRecord& record) {
    Held held{record, -1, -1};
    // As the coordinator numbers them: every image takes a number but a skipped one.
    if (record.skipped.empty() && !record.bRepeat)
        held.number = m_nNumbered++;
    if (m_nJustKept >= 0 && record.bWritten && NameOf(record.file) == m_strJustKept) {
        held.fd = m_nJustKept;
        m_nJustKept = -1;
    }
    if (held.fd < 0 && m_held.empty()) {
        m_onImage(record);
        return;
    }
    m_held.push_back(std::move(held));
    if (m_pSlots[m_nShare].state.load(std::memory_order_acquire) == ShareSlot::kNumbered)
        Release(true);
}

void CShareLinker::Release(bool bNumbered) {
    const int64_t first =
        bNumbered ? m_pSlots[m_nShare].first.load(std::memory_order_relaxed) : -1;
    for (Held& held : m_held) {
        if (held.fd >= 0)
            Name(held, first);
        m_onImage(held.record);
    }
    m_held.clear();
}

void CShareLinker::Name(Held& held, int64_t first) {
    ImageRecord& record = held.record;
    const std::string self = "/proc/self/fd/" + std::to_string(held.fd);
    std::string final;
    if (first >= 0 && held.number >= 0 && !record.bPadded && first + held.number < m_nMaxImages) {
        final = ImageName(m_strRoot, m_strPattern, record.page,
                          static_cast<int>(first + held.number), record.objectNumber, record.kind);
        // A name taken already (a file to replace) is left to the coordinator's rename.
        if (linkat(AT_FDCWD, self.c_str(), m_nFolder, NameOf(final).c_str(), AT_SYMLINK_FOLLOW) !=
            0)
            final.clear();
    }
    // Otherwise the hidden name it was written for; should that fail too, the coordinator
    // cannot rename it and exports the document again whole.
    if (final.empty())
        linkat(AT_FDCWD, self.c_str(), m_nFolder, NameOf(record.file).c_str(), AT_SYMLINK_FOLLOW);
    const int closed = close(held.fd);
    held.fd = -1;
    --m_nKept;
    if (final.empty())
        return;
    if (closed != 0) {
        // The data may not have reached the disk: the name must not stay.
        unlinkat(m_nFolder, NameOf(final).c_str(), 0);
        return;
    }
    record.file = final;
}

void CShareLinker::Finish(const std::function<bool()>& stop,
                          std::chrono::steady_clock::time_point deadline) {
    CloseJustKept();
    while (!m_held.empty()) {
        const int32_t state = m_pSlots[m_nShare].state.load(std::memory_order_acquire);
        if (state == ShareSlot::kNumbered)
            return Release(true);
        bool bBegun = true; // every share before it: each then ends, and so the wait
        for (int share = 0; share < m_nShare; ++share)
            bBegun = bBegun && m_pSlots[share].begun.load(std::memory_order_acquire) != 0;
        if (state == ShareSlot::kNever || !bBegun || stop() ||
            std::chrono::steady_clock::now() >= deadline)
            return Release(false);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
