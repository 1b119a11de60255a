#pragma once
// In the worker of a later share of a document cut among workers (CDocumentSplit): keeps the
// share's complete files unnamed until the coordinator publishes the share's first image number
// (once every share before it ended clean), then links each straight to its final name, so
// that the coordinator has nothing to rename. When no number can come (an earlier share failed
// or has not begun, a stop, the time limit) the files get the hidden names they were written
// for, which the coordinator renames as before. Used by the exporting thread only.
#include "CFileKeeper.h"
#include "ExportOutcome.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CShareLinker : public CFileKeeper {
public:
    // One share's state, in memory shared by the coordinator and the workers it forks.
    struct ShareSlot {
        static constexpr int32_t kOpen = 0;     // no number yet
        static constexpr int32_t kNumbered = 1; // first holds the share's first image number
        static constexpr int32_t kNever = 2;    // no number will come
        std::atomic<int32_t> begun{0};          // 1 once a worker started the share
        std::atomic<int32_t> state{kOpen};      // set by the coordinator
        std::atomic<int64_t> first{0};
    };

    // slots: the document's shares' (borrowed, outlive the linker); share: this one's index (> 0).
    // root, pattern: the document's output root and name pattern (ImageName.h). maxImages: the
    // image limit; numbers at or past it are not linked straight. onImage: where the records go
    // on, in their order, a kept file's once it has a name.
    CShareLinker(ShareSlot* slots, int share, std::string root, std::string pattern, int maxImages,
                 std::function<void(const ImageRecord&)> onImage);
    ~CShareLinker() override; // files still kept are closed: nothing of them stays
    CShareLinker(const CShareLinker&) = delete;
    CShareLinker& operator=(const CShareLinker&) = delete;

    // Keeps the file while fewer than the descriptor budget are kept (half the process's
    // descriptors, at most 4096; the constructor raises the soft limit toward the hard one);
    // false: it is named now.
    bool Keep(int fd, int folderFd, const std::string& path) override;
    // The export's image sink: passes record on at once, or holds it (and every later one,
    // keeping their order) while its file waits for its number.
    void OnImage(const ImageRecord& record);
    // After the export: until the share's first number is published, or no number can come
    // (stop() true, deadline passed, a share before it not begun or given up), holds on; then
    // names every kept file and passes its records on. Never waits on a share not begun.
    void Finish(const std::function<bool()>& stop, std::chrono::steady_clock::time_point deadline);

private:
    struct Held {
        ImageRecord record;
        int fd = -1;     // its kept file; -1: none
        int number = -1; // its place among the share's numbered images; -1: takes no number
    };
    // Names the held files (straight to the final names when bNumbered) and passes the records
    // on.
    void Release(bool bNumbered);
    // Names held.fd: its final name for first number first (first < 0: its hidden name).
    void Name(Held& held, int64_t first);
    void CloseJustKept();

    ShareSlot* m_pSlots;
    int m_nShare;
    std::string m_strRoot;
    std::string m_strPattern;
    int m_nMaxImages;
    std::function<void(const ImageRecord&)> m_onImage;
    size_t m_nBudget;   // descriptors that may be kept at once
    int m_nFolder = -1; // the share's folder (a duplicate of the export's)
    int m_nJustKept = -1; // the file kept last, waiting for its record
    std::string m_strJustKept; // its name
    int m_nNumbered = 0;
    size_t m_nKept = 0; // descriptors held
    std::vector<Held> m_held;
};
