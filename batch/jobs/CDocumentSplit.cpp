#include "CDocumentSplit.h"

#include "CExportProgress.h"
#include "DrawCapReason.h"
#include "ExportDocumentImages.h"
#include "ImageFile.h"
#include "ImageName.h"
#include "ShareFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <set>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

using ShareSlot = CShareLinker::ShareSlot;

// The last name of a path.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A verbose run's page announcement ("Page 12:"), which is no error line.
bool IsPageAnnouncement(const std::string& line) {
    if (line.size() < 7 || line.compare(0, 5, "Page ") != 0 || line.back() != ':')
        return false;
    return line.find_first_not_of("0123456789", 5) == line.size() - 1 && line.size() > 6;
}

// A stop that ends the document where it happened, as it would end the whole export.
bool IsStop(DocumentFailure failure) {
    return failure == DocumentFailure::TimeLimit || failure == DocumentFailure::Aborted;
}

// A failure that every share meets the same way before it draws a page, as the whole export
// would: the document cannot be opened, needs a password, lacks the pages asked for, or its
// folder or the engine cannot be used. Such a document is not exported again whole.
bool FailsWhole(DocumentFailure failure) {
    return failure == DocumentFailure::CannotOpen || failure == DocumentFailure::NeedsPassword ||
           failure == DocumentFailure::BadPageRange || failure == DocumentFailure::OutputFolder ||
           failure == DocumentFailure::EngineNotStarted;
}

// Whether a share that ended leaves the numbering of the shares after it as the whole export's.
bool EndedClean(bool bOutcome, const ExportOutcome& o) {
    return bOutcome && o.IsClean() && !o.bRepaired && o.suppressedErrors == 0 &&
           o.rescuedImages == 0 && o.paddedImages == 0;
}

} // namespace

CDocumentSplit::CDocumentSplit(CWorkerPool::CClient& inner, const std::vector<std::string>& roots,
                               int workers, bool bSplit, bool bUnique, int maxImages,
                               std::string fenceFolder, ShareExport exportShare,
                               size_t heldRecords)
    : m_inner(inner), m_nCoordinator(static_cast<long>(getpid())), m_roots(roots),
      m_bUnique(bUnique), m_nMaxImages(maxImages), m_strFence(std::move(fenceFolder)),
      m_exportShare(std::move(exportShare)), m_nHeldRecords(heldRecords) {
    const size_t count = roots.size();
    static_assert(std::atomic<int64_t>::is_always_lock_free, "shared between processes");
    m_nBegunBytes = std::max<size_t>(count, 1) * sizeof(std::atomic<int64_t>);
    void* shared =
        mmap(nullptr, m_nBegunBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Without it, each share's time limit counts from its own start.
    if (shared != MAP_FAILED)
        m_pBegun = new (shared) std::atomic<int64_t>[std::max<size_t>(count, 1)]();
    for (size_t doc = 0; doc < count; ++doc) {
        // Only when fewer documents are left than workers would a worker otherwise idle.
        const bool bShare = bSplit && workers > 1 && count - doc < static_cast<size_t>(workers);
        if (!bShare) {
            m_jobs.push_back({doc, -1, 1});
            continue;
        }
        // One share a worker: every share after the first costs a rename a file, and renames
        // and creations in one folder take the folder's lock in turn.
        const int shares = workers;
        m_splits[doc].shares.resize(static_cast<size_t>(shares));
        // Its folder as the run begins: every later rename and removal goes through it.
        OpenFolder(doc, m_splits[doc]);
        for (int share = 0; share < shares; ++share)
            m_jobs.push_back({doc, share, shares});
    }
    // Each split document's shares' slots, through which later shares learn their numbers.
    m_slotBase.assign(count, 0);
    size_t slots = 0;
    for (const auto& [doc, split] : m_splits) {
        m_slotBase[doc] = slots;
        slots += split.shares.size();
    }
    static_assert(std::atomic<int32_t>::is_always_lock_free, "shared between processes");
    if (slots > 0) {
        m_nSlotBytes = slots * sizeof(ShareSlot);
        void* memory = mmap(nullptr, m_nSlotBytes, PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        // Without it, every later share's files are renamed by the coordinator.
        if (memory != MAP_FAILED)
            m_pSlots = new (memory) ShareSlot[slots]();
    }
}

CDocumentSplit::~CDocumentSplit() {
    // Shares never merged (a run that ended early) leave no hidden file behind.
    for (auto& [doc, split] : m_splits)
        RemoveHidden(doc, split);
    if (m_pBegun)
        munmap(m_pBegun, m_nBegunBytes);
    if (m_pSlots)
        munmap(m_pSlots, m_nSlotBytes);
}

ShareSlot* CDocumentSplit::Slot(size_t doc, size_t share) const {
    return m_pSlots ? m_pSlots + m_slotBase[doc] + share : nullptr;
}

void CDocumentSplit::GiveUp(size_t doc, size_t from) const {
    const auto split = m_splits.find(doc);
    if (!m_pSlots || split == m_splits.end())
        return;
    for (size_t share = from; share < split->second.shares.size(); ++share) {
        int32_t open = ShareSlot::kOpen;
        Slot(doc, share)->state.compare_exchange_strong(open, ShareSlot::kNever);
    }
}

std::string CDocumentSplit::HiddenRoot(size_t doc, int share) const {
    const std::string& root = m_roots[doc];
    // The first share's numbers and first draws are those of the whole export, whatever the
    // later shares find: its files are final as they are written.
    if (share == 0)
        return root;
    const size_t slash = root.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // Named after the root, so that the next export of the root removes what a coordinator
    // killed outright left.
    return root.substr(0, start) +
           ImageFile::ShareRootName(root.substr(start), m_nCoordinator, doc, share);
}

void CDocumentSplit::Export(size_t index, CExportProgress& progress,
                            const std::function<void(const ImageRecord&)>& onImage,
                            ExportOutcome& outcome) {
    const Job& job = m_jobs[index];
    if (job.share < 0)
        m_inner.Export(job.doc, progress, onImage, outcome);
    else {
        double begun = 0;
        using Clock = std::chrono::steady_clock;
        Clock::time_point deadline = Clock::time_point::max();
        if (m_pBegun) {
            int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              Clock::now().time_since_epoch())
                              .count();
            int64_t first = 0;
            if (!m_pBegun[job.doc].compare_exchange_strong(first, now)) {
                begun = static_cast<double>(now - first) / 1e9;
                now = first;
            }
            if (m_fTimeLimit > 0)
                deadline = Clock::time_point(std::chrono::nanoseconds(now)) +
                           std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(m_fTimeLimit));
        }
        ShareSlot* slot = Slot(job.doc, static_cast<size_t>(job.share));
        if (slot)
            slot->begun.store(1, std::memory_order_release);
        const std::string root = HiddenRoot(job.doc, job.share);
        // A later share names its files itself once told its first number; with distinct
        // images its numbers depend on the earlier shares' objects, so they are renamed.
        if (!slot || job.share == 0 || m_bUnique) {
            m_exportShare(job.doc, root, job.share, job.shares, begun, progress, onImage, nullptr,
                          outcome);
            return;
        }
        CShareLinker linker(slot - job.share, job.share, m_roots[job.doc], m_strNamePattern,
                            m_nMaxImages, onImage);
        m_exportShare(job.doc, root, job.share, job.shares, begun, progress,
                      [&linker](const ImageRecord& record) { linker.OnImage(record); }, &linker,
                      outcome);
        linker.Finish([&progress] { return progress.ShouldStop(); }, deadline);
    }
}

void CDocumentSplit::OnPages(size_t index, int pageCount) {
    const Job& job = m_jobs[index];
    if (job.share >= 0) {
        Split& split = m_splits[job.doc];
        if (split.bPagesTold)
            return;
        split.bPagesTold = true;
    }
    m_inner.OnPages(job.doc, pageCount);
}

void CDocumentSplit::OnPageDone(size_t index, int page) {
    m_inner.OnPageDone(m_jobs[index].doc, page);
}

void CDocumentSplit::OnImage(size_t index, const ImageRecord& record) {
    const Job& job = m_jobs[index];
    if (job.share < 0)
        m_inner.OnImage(job.doc, record);
    else {
        Split& split = m_splits[job.doc];
        const size_t share = static_cast<size_t>(job.share);
        const std::string hidden = HiddenRoot(job.doc, job.share);
        if (share > 0 && record.bWritten && !record.bRepeat &&
            record.file.compare(0, hidden.size(), hidden) != 0) {
            // Linked straight to its final name by its share: removed with the split's files.
            split.direct.insert(record.file);
            split.placed.push_back(record.file);
        }
        if (split.bOverflow) {
            RemoveHiddenFile(split, share, record);
            return;
        }
        split.shares[share].records.push_back(record);
        if (++split.held > m_nHeldRecords) {
            // Too many to hold: its files so far go, and so will the rest as they come.
            split.bOverflow = true;
            split.bEarly = false;
            GiveUp(job.doc, 0);
            RemoveHidden(job.doc, split);
            for (Share& each : split.shares) {
                std::vector<ImageRecord>().swap(each.records);
                std::vector<std::string>().swap(each.lines);
            }
            return;
        }
        if (share == split.settled)
            LinkEarly(job.doc, split);
    }
}

void CDocumentSplit::OnWorkerLine(size_t index, const std::string& line) {
    const Job& job = m_jobs[index];
    const auto split = job.share < 0 ? m_splits.end() : m_splits.find(job.doc);
    // A line after its document was settled (written between jobs) goes on as it is.
    if (split == m_splits.end())
        m_inner.OnWorkerLine(job.doc, line);
    else if (!split->second.bOverflow)
        split->second.shares[static_cast<size_t>(job.share)].lines.push_back(line);
}

void CDocumentSplit::OnFinished(size_t index, const ExportOutcome* outcome,
                                const std::string& crash) {
    const Job& job = m_jobs[index];
    if (job.share < 0) {
        m_inner.OnFinished(job.doc, outcome, crash);
        return;
    }
    Split& split = m_splits[job.doc];
    Share& share = split.shares[static_cast<size_t>(job.share)];
    share.bDone = true;
    share.bOutcome = outcome != nullptr;
    if (outcome)
        share.outcome = *outcome;
    LinkEarly(job.doc, split);
    if (++split.done == split.shares.size())
        Merge(job.doc, split);
}

bool CDocumentSplit::LinkIn(size_t doc, Split& split, const std::string& hidden,
                            const std::string& named) {
    // Its share named it already; a name other than the merge's sends the document to be
    // exported again whole.
    if (split.direct.count(hidden))
        return hidden == named;
    if (split.linked.count(hidden))
        return true;
    OpenFolder(doc, split);
    if (split.folder.Fd() < 0 || renameat(split.folder.Fd(), NameOf(hidden).c_str(),
                                          split.folder.Fd(), NameOf(named).c_str()) != 0)
        return false;
    split.linked.insert(hidden);
    split.placed.push_back(named);
    return true;
}

void CDocumentSplit::OpenFolder(size_t doc, Split& split) const {
    if (split.bFolderTried)
        return;
    split.bFolderTried = true;
    split.folder.OpenFolderOfRoot(m_roots[doc], m_strFence);
}

void CDocumentSplit::LinkEarly(size_t doc, Split& split) {
    while (split.bEarly && split.settled < split.shares.size()) {
        const Share& share = split.shares[split.settled];
        for (; split.taken < share.records.size(); ++split.taken) {
            ImageRecord named;
            bool bLink = false;
            if (!Number(doc, split.early, split.settled, share.records[split.taken], named,
                        bLink) ||
                (bLink && !LinkIn(doc, split, share.records[split.taken].file, named.file))) {
                split.bEarly = false;
                GiveUp(doc, split.settled + 1);
                return;
            }
        }
        if (!share.bDone)
            return;
        if (!EndedClean(share.bOutcome, share.outcome)) {
            split.bEarly = false;
            GiveUp(doc, split.settled + 1);
            return;
        }
        ++split.settled;
        split.taken = 0;
        // Every share before the next ended clean: its numbers start where theirs end.
        if (split.settled < split.shares.size() && m_pSlots && !m_bUnique) {
            ShareSlot* slot = Slot(doc, split.settled);
            slot->first.store(split.early.next, std::memory_order_relaxed);
            int32_t open = ShareSlot::kOpen;
            slot->state.compare_exchange_strong(open, ShareSlot::kNumbered,
                                                std::memory_order_release);
        }
    }
}

bool CDocumentSplit::Number(size_t doc, Numbering& numbering, size_t share,
                            const ImageRecord& record, ImageRecord& named, bool& bLink) const {
    bLink = false;
    if (!record.skipped.empty()) {
        named = record; // no file, no number
        return true;
    }
    const std::pair<int, int> object(record.objectNumber, record.generation);
    const auto first = m_bUnique && record.objectNumber >= 0 ? numbering.firstDraws.find(object)
                                                             : numbering.firstDraws.end();
    if (record.bRepeat || first != numbering.firstDraws.end()) {
        if (!record.bRepeat && !record.warning.empty())
            return false; // its decoding printed errors a repeat would not have
        const ImageRecord* of = first != numbering.firstDraws.end() ? &first->second : nullptr;
        if (!of) {
            const auto found = numbering.local.find({share, record.number});
            if (found == numbering.local.end())
                return false;
            of = found->second;
        }
        if (!record.bRepeat)
            numbering.local[{share, record.number}] = of; // the share's later repeats of it
        named = ImageRecord();
        named.page = record.page;
        named.number = of->number;
        named.file = of->file;
        named.kind = of->kind;
        named.width = of->width;
        named.height = of->height;
        named.colorSpace = of->colorSpace;
        named.bitsPerComponent = of->bitsPerComponent;
        named.filters = of->filters;
        named.storedSize = of->storedSize;
        named.bStencilMask = of->bStencilMask;
        named.bAnnotation = record.bAnnotation;
        named.bRepeat = true;
        named.objectNumber = record.objectNumber;
        named.generation = record.generation;
        named.placement = record.placement;
        return true;
    }
    if (numbering.next >= m_nMaxImages || record.bPadded)
        return false;
    named = record;
    named.number = numbering.next++;
    named.file = ImageName(m_roots[doc], m_strNamePattern, named.page, named.number,
                           named.objectNumber, named.kind);
    bLink = record.bWritten && share > 0;
    if (m_bUnique && record.objectNumber >= 0)
        numbering.local[{share, record.number}] =
            &numbering.firstDraws.emplace(object, named).first->second;
    return true;
}

void CDocumentSplit::Merge(size_t doc, Split& split) {
    GiveUp(doc, 0);
    if (!TryMerge(doc, split)) {
        RemovePlaced(split);
        m_redo.push_back(doc);
        ExportOutcome aborted;
        aborted.pageCount = split.shares[0].outcome.pageCount;
        aborted.failure = DocumentFailure::Aborted;
        aborted.failureText = "aborted";
        m_redoAbort.push_back(aborted);
    }
    RemoveHidden(doc, split);
    m_splits.erase(doc);
}

void CDocumentSplit::RemoveHidden(size_t doc, Split& split) {
    // Every share file there is, reported or not (a killed worker's last one, its temporary).
    OpenFolder(doc, split);
    RemoveShareFiles(split.folder.Fd(), NameOf(m_roots[doc]), m_nCoordinator, doc);
}

void CDocumentSplit::RemoveHiddenFile(const Split& split, size_t share, const ImageRecord& record) {
    if (share > 0 && record.bWritten && !record.bRepeat && !split.linked.count(record.file))
        RemoveFileIn(split.folder.Fd(), record.file);
}

void CDocumentSplit::RemovePlaced(const Split& split) {
    for (const ImageRecord& record : split.shares[0].records)
        if (record.bWritten && !record.bRepeat)
            RemoveFileIn(split.folder.Fd(), record.file);
    for (const std::string& named : split.placed)
        RemoveFileIn(split.folder.Fd(), named);
}

bool CDocumentSplit::TryMerge(size_t doc, Split& split) {
    if (split.bOverflow)
        return false;
    const Share& first = split.shares[0];
    if (first.bOutcome && FailsWhole(first.outcome.failure) && first.records.empty()) {
        for (const std::string& line : first.lines)
            m_inner.OnWorkerLine(doc, line);
        m_inner.OnFinished(doc, &first.outcome, "");
        return true;
    }
    // The shares that count: up to the first that stopped.
    size_t last = 0;
    while (last + 1 < split.shares.size() &&
           !(split.shares[last].bOutcome && IsStop(split.shares[last].outcome.failure)))
        ++last;
    size_t errorLines = 0;
    for (size_t k = 0; k <= last; ++k) {
        const Share& share = split.shares[k];
        const ExportOutcome& o = share.outcome;
        ExportOutcome unstopped = o;
        if (IsStop(o.failure))
            unstopped.failure = DocumentFailure::None;
        // Pages whose draws were capped are drawn alike whole or in shares.
        std::vector<PageFailure>& pages = unstopped.failedPages;
        pages.erase(std::remove_if(pages.begin(), pages.end(),
                                   [](const PageFailure& page) {
                                       return IsDrawCapReason(page.reason);
                                   }),
                    pages.end());
        if (!EndedClean(share.bOutcome, unstopped))
            return false;
        for (const std::string& line : share.lines)
            errorLines += IsPageAnnouncement(line) ? 0 : 1;
    }
    // More engine error lines than one export prints: the document is exported again whole.
    if (errorLines > static_cast<size_t>(kErrorLinesPerDocument))
        return false;

    // Numbers and first draws in page order, as one export would have made them.
    std::vector<ImageRecord> merged;
    std::vector<std::pair<std::string, std::string>> links; // hidden file, final file
    Numbering numbering;
    for (size_t k = 0; k <= last; ++k) {
        for (const ImageRecord& record : split.shares[k].records) {
            ImageRecord named;
            bool bLink = false;
            if (!Number(doc, numbering, k, record, named, bLink))
                return false;
            if (bLink)
                links.emplace_back(record.file, named.file);
            merged.push_back(std::move(named));
        }
    }
    for (const auto& [hidden, named] : links)
        if (!LinkIn(doc, split, hidden, named))
            return false;

    ExportOutcome outcome;
    const ExportOutcome& stopped = split.shares[last].outcome;
    outcome.pageCount = split.shares[0].outcome.pageCount;
    outcome.failure = stopped.failure;
    outcome.failureText = stopped.failureText;
    for (size_t k = 0; k <= last; ++k) {
        outcome.pagesDrawn += split.shares[k].outcome.pagesDrawn;
        const std::vector<PageFailure>& capped = split.shares[k].outcome.failedPages;
        outcome.failedPages.insert(outcome.failedPages.end(), capped.begin(), capped.end());
        outcome.elapsedSeconds =
            std::max(outcome.elapsedSeconds, split.shares[k].outcome.elapsedSeconds);
    }
    for (const ImageRecord& record : merged) {
        outcome.CountImage(record);
        m_inner.OnImage(doc, record);
    }
    for (size_t k = 0; k <= last; ++k)
        for (const std::string& line : split.shares[k].lines)
            m_inner.OnWorkerLine(doc, line);
    m_inner.OnFinished(doc, &outcome, "");
    return true;
}

bool CDocumentSplit::NextPass(int signal) {
    if (signal != 0) {
        // A stop left shares that never started: they stop where they are, before any page.
        std::vector<size_t> begun;
        for (const auto& [doc, split] : m_splits)
            if (split.done > 0)
                begun.push_back(doc);
        for (size_t doc : begun) {
            Split& split = m_splits[doc];
            for (Share& share : split.shares) {
                if (share.bDone)
                    continue;
                share.bDone = share.bOutcome = true;
                share.outcome.failure = DocumentFailure::Aborted;
                share.outcome.failureText = "aborted";
                ++split.done;
            }
            Merge(doc, split);
        }
    }
    m_jobs.clear();
    std::vector<size_t> redo;
    redo.swap(m_redo);
    std::vector<ExportOutcome> aborted;
    aborted.swap(m_redoAbort);
    for (size_t k = 0; k < redo.size(); ++k) {
        if (signal != 0)
            m_inner.OnFinished(redo[k], &aborted[k], "");
        else
            m_jobs.push_back({redo[k], -1, 1});
    }
    return !m_jobs.empty();
}
