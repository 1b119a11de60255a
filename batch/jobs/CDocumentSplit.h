#pragma once
// Spreads the last documents of a batch over the workers by their pages: when fewer documents
// are left than workers, each of those documents is cut into contiguous shares of its pages (one
// a worker), one job each. The first share writes its files as the whole export would; each
// later share writes its own under hidden names beside them. The coordinator walks the shares in
// page order, numbers the images as one export of the whole document would, turns a later
// share's first draw of an object an earlier share drew (distinct images) into a repeat, renames
// the files to their final names (a share's as soon as every share before it ended clean) and,
// once every share has ended, hands the document on as if one worker had exported it. A later
// share links its files straight to their final names itself (CShareLinker) when told its first
// number in time (every share before it ended clean; not with distinct images), and those the
// coordinator takes as they are. A share that stopped (time limit, abort) ends the document
// there; the shares after it are dropped.
//
// What the merge cannot make exactly as the whole export would (a damaged document, which is
// rescued from the objects no page reached; a failed page or image; more engine errors than are
// printed; padding; more images than the limit; a worker that crashed) is exported again whole
// by one worker, in a second pass after the first, every file of the split removed first (the
// first share's and those linked in too), so that only that export's files stay. Files are
// renamed and removed only through the root's folder as opened when the run began; once a
// document has ended, every hidden file of its shares is gone, reported or not.
// A document that fails before any page, as every share then does (it cannot be opened, needs
// a password, ...), fails so at once, without a second pass.
#include "CShareLinker.h"
#include "CWorkerPool.h"
#include "OutputFolder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CDocumentSplit : public CWorkerPool::CClient {
public:
    // In a worker: exports share `share` of `shares` of document doc (the inner client's job
    // number) under output root `root`, as the inner client's Export would otherwise. begun:
    // seconds since the document's first share began, which its time limit counts from.
    // keeper: offered the share's complete files unnamed (ExportOptions::fileKeeper); may be
    // null.
    using ShareExport = std::function<void(size_t doc, const std::string& root, int share,
                                           int shares, double begun, CExportProgress& progress,
                                           const std::function<void(const ImageRecord&)>& onImage,
                                           CFileKeeper* keeper, ExportOutcome& outcome)>;

    // inner: the client of the whole documents, job numbers 0..roots.size()-1, told everything
    // (images, lines, outcomes) as if it ran alone. roots: each document's output root.
    // workers: the pool's size; documents split only when it is above 1 and bSplit.
    // bUnique: distinct images only (ExportOptions::bUniqueImages). maxImages: the per-document
    // image limit. fenceFolder: the output folder the roots lie
    // below (see ExportOptions::fenceFolder); empty: none. heldRecords: the records of one split
    // document held until it is settled (its memory); past them, the document is exported again
    // whole.
    CDocumentSplit(CWorkerPool::CClient& inner, const std::vector<std::string>& roots, int workers,
                   bool bSplit, bool bUnique, int maxImages, std::string fenceFolder,
                   ShareExport exportShare, size_t heldRecords = kHeldRecords);
    ~CDocumentSplit() override;
    // The product's bound on the records held of one split document.
    static constexpr size_t kHeldRecords = 100000;
    CDocumentSplit(const CDocumentSplit&) = delete;
    CDocumentSplit& operator=(const CDocumentSplit&) = delete;

    // The pattern of the files' names (ImageName.h; "": ROOT-NNN), which the first share uses
    // itself and the later shares' files are renamed or linked to.
    void SetNamePattern(const std::string& pattern) { m_strNamePattern = pattern; }
    // The time limit of a document in seconds (0: none), counted from its first share's start:
    // a later share waits for its number no longer.
    void SetTimeLimit(double seconds) { m_fTimeLimit = seconds; }
    // The jobs of the current pass, for CWorkerPool::Run.
    size_t JobCount() const { return m_jobs.size(); }
    // After a pass: prepares the documents to be exported again whole as the next pass's jobs;
    // false when there are none. After a stop signal (signal != 0) they are reported as
    // aborted instead, a document whose later shares never started is merged as far as its
    // shares went, and there is no next pass.
    bool NextPass(int signal);

    // The output root share share of document doc writes under: the document's own for the
    // first share, for the others a hidden name in its folder after the root's name, unique to
    // this coordinator process (ImageFile::ShareRootName).
    std::string HiddenRoot(size_t doc, int share) const;

    void Export(size_t index, CExportProgress& progress,
                const std::function<void(const ImageRecord&)>& onImage,
                ExportOutcome& outcome) override;
    void OnPages(size_t index, int pageCount) override;
    void OnPageDone(size_t index, int page) override;
    void OnImage(size_t index, const ImageRecord& record) override;
    void OnWorkerLine(size_t index, const std::string& line) override;
    void OnFinished(size_t index, const ExportOutcome* outcome, const std::string& crash) override;

private:
    struct Job {
        size_t doc = 0;
        int share = -1; // -1: the whole document
        int shares = 1;
    };
    struct Share {
        bool bDone = false;
        bool bOutcome = false;
        ExportOutcome outcome;
        std::vector<ImageRecord> records;
        std::vector<std::string> lines;
    };
    // Image numbers and first draws over the shares walked so far, in page order.
    struct Numbering {
        int next = 0;
        std::map<std::pair<int, int>, ImageRecord> firstDraws;      // by object
        std::map<std::pair<size_t, int>, const ImageRecord*> local; // (share, its number)
    };
    struct Split {
        std::vector<Share> shares;
        size_t done = 0;
        bool bPagesTold = false;
        // Files are linked in while the shares run: those of the first share not yet ended,
        // once every share before it ended clean; stops at the first thing the final merge
        // might not keep.
        Numbering early;
        size_t settled = 0; // shares ended clean, their files linked in
        size_t taken = 0;   // records of share `settled` linked in
        bool bEarly = true;
        size_t held = 0;              // records held, over all its shares
        bool bOverflow = false;       // held too many: it is exported again whole
        std::set<std::string> linked; // hidden files linked in already
        std::set<std::string> direct; // files their shares linked straight to final names
        std::vector<std::string> placed; // the final names they were linked in as
        COutputFolder folder;
        bool bFolderTried = false;
    };

    // The record of share share as the whole export would have made it (named); bLink: its
    // hidden file is to be linked in as named.file. False when the whole export would have
    // done more than a merge can make (errors a repeat would not print, the image limit).
    bool Number(size_t doc, Numbering& numbering, size_t share, const ImageRecord& record,
                ImageRecord& named, bool& bLink) const;
    // Links the hidden file in under its final name; false when it cannot.
    bool LinkIn(size_t doc, Split& split, const std::string& hidden, const std::string& named);
    // Links in what may be linked in already.
    void LinkEarly(size_t doc, Split& split);
    // All the shares of doc have ended: merged and handed on, or queued to be done again.
    void Merge(size_t doc, Split& split);
    bool TryMerge(size_t doc, Split& split);
    // Removes every hidden file of doc's shares left in its folder.
    void RemoveHidden(size_t doc, Split& split);
    // Removes a later share's hidden file of record, unless linked in already.
    static void RemoveHiddenFile(const Split& split, size_t share, const ImageRecord& record);
    // Removes the files doc's split put under their final names (before it is exported again
    // whole, so that only that export's files stay).
    static void RemovePlaced(const Split& split);
    // Opens the root's folder of doc for split, once.
    void OpenFolder(size_t doc, Split& split) const;
    // The slot of share share of doc in the shared memory; null without it.
    CShareLinker::ShareSlot* Slot(size_t doc, size_t share) const;
    // Tells the shares of doc from share from on, not told their numbers yet, that none will come.
    void GiveUp(size_t doc, size_t from) const;

    CWorkerPool::CClient& m_inner;
    long m_nCoordinator;
    std::vector<std::string> m_roots;
    bool m_bUnique;
    std::string m_strNamePattern;
    int m_nMaxImages;
    std::string m_strFence;
    ShareExport m_exportShare;
    // When each document's first share began (steady clock, nanoseconds; 0: not yet), in memory
    // shared with the workers, so that every share's time limit counts from there.
    std::atomic<int64_t>* m_pBegun = nullptr;
    size_t m_nBegunBytes = 0;
    // The split documents' shares' slots, also shared with the workers; a document's start at
    // m_slotBase[doc].
    CShareLinker::ShareSlot* m_pSlots = nullptr;
    size_t m_nSlotBytes = 0;
    std::vector<size_t> m_slotBase;
    double m_fTimeLimit = 0;
    size_t m_nHeldRecords;
    std::vector<Job> m_jobs;
    std::map<size_t, Split> m_splits;       // by document, until merged
    std::vector<size_t> m_redo;             // documents to export again whole
    std::vector<ExportOutcome> m_redoAbort; // what a redo not run reports (its page count)
};
