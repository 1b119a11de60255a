/*
 * Stands between a worker pool and its client so that the last documents of a batch can be
 * exported by several workers at once. A pool job is either a whole document, passed straight
 * through, or one share of a document, whose records and lines are held here until its last share
 * ends. The held shares are then replayed to the client as one export, or the document is queued
 * for a whole export. The caller runs the pool over the jobs, then calls NextPass and runs it
 * again for as long as that returns true.
 */
#include "CDocumentSplit.h"

#include "OutputFolder.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <stdio.h>
#include <unistd.h>
#include <utility>

namespace {

// Engine error lines the export prints per document before it only counts them (the export's
// own bound): a split document whose shares printed more is exported again whole.
constexpr size_t kErrorLinesPerDocument = 100;

// The folder part of a path ("." when none) and its last name.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens root's folder as the export does: through the fence folder when root lies below it.
bool OpenFolderOf(const std::string& root, std::string fence, COutputFolder& folder) {
    while (fence.size() > 1 && fence.back() == '/')
        fence.pop_back();
    const std::string prefix = fence == "/" ? fence : fence + "/";
    const size_t slash = root.rfind('/');
    if (fence.empty() || root.compare(0, prefix.size(), prefix) != 0)
        return folder.Open(FolderOf(root));
    // With fence "out" and root "out/a/b/T" the prefix is 4 long and the last slash is at 7, so
    // relative is the 3 characters "a/b"; for "out/T" it is empty.
    const std::string relative =
        slash + 1 > prefix.size() ? root.substr(prefix.size(), slash - prefix.size()) : "";
    return folder.Open(fence, relative, false);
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

std::string FileName(const std::string& root, int number, ImageKind kind) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return root + "-" + digits + "." + ImageKindExtension(kind);
}

// What a record adds to its document's outcome (the counts the device keeps as it goes).
void Count(ExportOutcome& outcome, const ImageRecord& record) {
    if (record.bRepeat) {
        ++outcome.repeatedDraws;
        return;
    }
    ++outcome.imageCount;
    if (!record.warning.empty())
        ++outcome.warnedImages;
    if (record.bWritten) {
        ++outcome.written[static_cast<int>(record.kind)];
        outcome.bytesWritten += record.bytes;
        outcome.secondDecoderImages += record.bSecondDecoder ? 1 : 0;
    } else {
        ++outcome.listed[static_cast<int>(record.kind)];
    }
}

} // namespace

// Lays the jobs out in document order. When splitting is on, 5 documents and 4 workers leave
// documents 0 and 1 whole (5 and 4 left) and turn documents 2 to 4 into 4 shares each: 14 jobs.
CDocumentSplit::CDocumentSplit(CWorkerPool::CClient& inner, const std::vector<std::string>& roots,
                               int workers, bool bSplit, bool bUnique, int maxImages,
                               std::string fenceFolder, ShareExport exportShare)
    : m_inner(inner), m_nCoordinator(static_cast<long>(getpid())), m_roots(roots),
      m_bUnique(bUnique), m_nMaxImages(maxImages), m_strFence(std::move(fenceFolder)),
      m_exportShare(std::move(exportShare)) {
    const size_t count = roots.size();
    for (size_t doc = 0; doc < count; ++doc) {
        // Only when fewer documents are left than workers would a worker otherwise idle.
        const bool bShare = bSplit && workers > 1 && count - doc < static_cast<size_t>(workers);
        if (!bShare) {
            m_jobs.push_back({doc, -1, 1});
            continue;
        }
        m_splits[doc].shares.resize(static_cast<size_t>(workers));
        for (int share = 0; share < workers; ++share)
            m_jobs.push_back({doc, share, workers});
    }
}

CDocumentSplit::~CDocumentSplit() {
    // Shares never merged (a run that ended early) leave no hidden file behind.
    for (const auto& [doc, split] : m_splits)
        RemoveHidden(split);
}

// The hidden files lie in the folder of the final ones, so a rename within it is enough to publish
// them. Root "out/T" with coordinator 4711, document 2 and share 1 gives
// "out/.folinex-share-4711-2-1". The process id is the one the constructor took, because Export
// runs in a worker, where getpid() would give another.
std::string CDocumentSplit::HiddenRoot(size_t doc, int share) const {
    const std::string& root = m_roots[doc];
    const size_t slash = root.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : root.substr(0, slash + 1);
    return folder + ".folinex-share-" + std::to_string(m_nCoordinator) + "-" +
           std::to_string(doc) + "-" + std::to_string(share);
}

// Runs in a worker process, so a change to m_splits here would not reach the coordinator; results
// go back through onImage and outcome.
void CDocumentSplit::Export(size_t index, CExportProgress& progress,
                            const std::function<void(const ImageRecord&)>& onImage,
                            ExportOutcome& outcome) {
    const Job& job = m_jobs[index];
    if (job.share < 0)
        m_inner.Export(job.doc, progress, onImage, outcome);
    else
        m_exportShare(job.doc, HiddenRoot(job.doc, job.share), job.share, job.shares, progress,
                      onImage, outcome);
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

// A share's numbers and file names are provisional, so the client sees none of its records before
// the merge.
void CDocumentSplit::OnImage(size_t index, const ImageRecord& record) {
    const Job& job = m_jobs[index];
    if (job.share < 0)
        m_inner.OnImage(job.doc, record);
    else
        m_splits[job.doc].shares[static_cast<size_t>(job.share)].records.push_back(record);
}

void CDocumentSplit::OnWorkerLine(size_t index, const std::string& line) {
    const Job& job = m_jobs[index];
    if (job.share < 0)
        m_inner.OnWorkerLine(job.doc, line);
    else
        m_splits[job.doc].shares[static_cast<size_t>(job.share)].lines.push_back(line);
}

// Shares may end in any order. One whose worker died leaves bOutcome false; its crash text is not
// kept, since TryMerge then refuses the document unless an earlier share had stopped it.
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
    if (++split.done == split.shares.size())
        Merge(job.doc, split);
}

// m_redo and m_redoAbort grow together, so entry k of both is the same document. The aborted
// outcome is used only if a stop signal keeps the document from its second export.
void CDocumentSplit::Merge(size_t doc, Split& split) {
    if (!TryMerge(doc, split)) {
        m_redo.push_back(doc);
        ExportOutcome aborted;
        aborted.pageCount = split.shares[0].outcome.pageCount;
        aborted.failure = DocumentFailure::Aborted;
        aborted.failureText = "aborted";
        m_redoAbort.push_back(aborted);
    }
    RemoveHidden(split);
    // split refers to the entry erased here, so this comes last.
    m_splits.erase(doc);
}

// Repeats are passed over because they have no file of their own. After a merge this still removes
// the files of shares beyond a stop and of images that became repeats.
void CDocumentSplit::RemoveHidden(const Split& split) {
    for (const Share& share : split.shares)
        for (const ImageRecord& record : share.records)
            if (record.bWritten && !record.bRepeat)
                unlink(record.file.c_str()); // gone already once linked in
}

// Tells the client nothing until every check and rename has succeeded, so after a false return the
// document can be exported again without a record or line reported twice.
bool CDocumentSplit::TryMerge(size_t doc, Split& split) {
    // The shares that count: up to the first that stopped.
    size_t last = 0;
    // If share 1 of 4 ran into the time limit, last is 1 and shares 2 and 3 are ignored, since one
    // export would not have reached their pages.
    while (last + 1 < split.shares.size() &&
           !(split.shares[last].bOutcome && IsStop(split.shares[last].outcome.failure)))
        ++last;
    size_t errorLines = 0;
    for (size_t k = 0; k <= last; ++k) {
        const Share& share = split.shares[k];
        const ExportOutcome& o = share.outcome;
        // The merged outcome below leaves these fields at their defaults, which is right only
        // because a counted share that set one is refused here.
        if (!share.bOutcome || (o.failure != DocumentFailure::None && !IsStop(o.failure)) ||
            !o.failedPages.empty() || !o.damage.empty() || o.bRepaired || o.failedImages > 0 ||
            o.suppressedErrors > 0 || o.rescuedImages > 0 || o.paddedImages > 0)
            return false;
        for (const std::string& line : share.lines)
            errorLines += IsPageAnnouncement(line) ? 0 : 1;
    }
    // Two shares with 60 lines each stay within the bound singly, yet their 120 together are more
    // than one export would print.
    if (errorLines > kErrorLinesPerDocument)
        return false;

    // Numbers and first draws in page order, as one export would have made them.
    std::vector<ImageRecord> merged;
    std::vector<std::pair<std::string, std::string>> links; // hidden file, final file
    // local keeps pointers into this map; std::map never moves an element when others are
    // inserted, so they stay valid.
    std::map<std::pair<int, int>, ImageRecord> firstDraws; // by object: the first draw's record
    int next = 0;
    const std::string& root = m_roots[doc];
    for (size_t k = 0; k <= last; ++k) {
        std::map<int, const ImageRecord*> local; // the share's numbers: their first draw here
        for (const ImageRecord& record : split.shares[k].records) {
            const std::pair<int, int> object(record.objectNumber, record.generation);
            const auto first = m_bUnique && record.objectNumber >= 0 ? firstDraws.find(object)
                                                                     : firstDraws.end();
            // Object 12, numbered 3 in share 0, may come as number 0 with a file of its own in
            // share 1. With m_bUnique that draw becomes a repeat of 3, local[0] points to 3's
            // record, and the extra file gets no link, so RemoveHidden deletes it.
            if (record.bRepeat || first != firstDraws.end()) {
                if (!record.bRepeat && !record.warning.empty())
                    return false; // its decoding printed errors a repeat would not have
                const ImageRecord* of = first != firstDraws.end() ? &first->second : nullptr;
                if (!record.bRepeat)
                    local[record.number] = of; // the share's later repeats of it
                if (!of) {
                    const auto found = local.find(record.number);
                    if (found == local.end())
                        return false;
                    of = found->second;
                }
                ImageRecord repeat;
                repeat.page = record.page;
                repeat.number = of->number;
                repeat.file = of->file;
                repeat.kind = of->kind;
                repeat.width = of->width;
                repeat.height = of->height;
                repeat.colorSpace = of->colorSpace;
                repeat.bitsPerComponent = of->bitsPerComponent;
                repeat.filters = of->filters;
                repeat.storedSize = of->storedSize;
                repeat.bStencilMask = of->bStencilMask;
                repeat.bAnnotation = record.bAnnotation;
                repeat.bRepeat = true;
                repeat.objectNumber = record.objectNumber;
                repeat.generation = record.generation;
                merged.push_back(std::move(repeat));
                continue;
            }
            // Each share can keep within the limit while their sum does not: with a limit of 10,
            // two shares of 6 new images are refused at the eleventh.
            if (next >= m_nMaxImages)
                return false;
            ImageRecord named = record;
            named.number = next++;
            named.file = FileName(root, named.number, named.kind);
            if (record.bWritten)
                links.emplace_back(record.file, named.file);
            merged.push_back(named);
            if (m_bUnique && record.objectNumber >= 0) {
                ImageRecord& kept = firstDraws.emplace(object, named).first->second;
                local[record.number] = &kept;
            }
        }
    }

    if (!links.empty()) {
        COutputFolder folder;
        if (!OpenFolderOf(root, m_strFence, folder))
            return false;
        // Renaming starts only once all records have been placed. Both names are taken relative to
        // the one open folder, and an existing file of the final name is replaced.
        for (const auto& [hidden, named] : links)
            if (renameat(folder.Fd(), NameOf(hidden).c_str(), folder.Fd(),
                         NameOf(named).c_str()) != 0)
                return false;
    }

    ExportOutcome outcome;
    const ExportOutcome& stopped = split.shares[last].outcome;
    outcome.pageCount = split.shares[0].outcome.pageCount;
    outcome.failure = stopped.failure;
    outcome.failureText = stopped.failureText;
    for (size_t k = 0; k <= last; ++k) {
        outcome.pagesDrawn += split.shares[k].outcome.pagesDrawn;
        // Shares can run side by side, so times of 4 s and 6 s count as 6, while their pages add
        // up.
        outcome.elapsedSeconds =
            std::max(outcome.elapsedSeconds, split.shares[k].outcome.elapsedSeconds);
    }
    for (const ImageRecord& record : merged) {
        Count(outcome, record);
        m_inner.OnImage(doc, record);
    }
    for (size_t k = 0; k <= last; ++k)
        for (const std::string& line : split.shares[k].lines)
            m_inner.OnWorkerLine(doc, line);
    m_inner.OnFinished(doc, &outcome, "");
    return true;
}

// Call it once the pool has ended: the jobs are renumbered, so old indexes no longer hold. If
// documents 5 and 7 were refused, they become whole jobs 0 and 1; after a stop signal they are
// reported as aborted instead. Whole jobs never enter m_redo, so the call after their pass returns
// false.
bool CDocumentSplit::NextPass(int signal) {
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
