/*
 * Turns the events of a batch export into output in plan order, whatever order the documents
 * finish in. The constructor divides the plan into resumed jobs, jobs that failed in planning and
 * jobs to export. The callbacks receive an index into the last group, and m_exported translates it
 * to a plan position. Records, diagnostic lines and results wait under that position until
 * m_nNext, the document next to report, reaches it; PrintReady moves m_nNext on and releases what
 * was held.
 */
#include "CBatchRun.h"

#include "CReporter.h"
#include "CResumeReport.h"
#include "CTarArchive.h"
#include "CToolConsole.h"
#include "EscapedText.h"
#include "FileDigest.h"
#include "ImageListing.h"
#include "StatusLine.h"

#include <csignal>
#include <sys/stat.h>

namespace {

// The facts of an input file reported beside its outcome: size and modification time, when it
// is a file that can be looked at.
DocumentFacts InputFacts(const std::string& path) {
    DocumentFacts facts;
    struct stat st;
    // stat follows symbolic links, so a link to a PDF gets the facts of its target. On failure the
    // facts keep their defaults.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        facts.size = st.st_size;
        facts.mtime = FileTimeText(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    }
    return facts;
}

} // namespace

CBatchRun::CBatchRun(const JobOptions& opt, const std::vector<PlannedJob>& plan,
                     CToolConsole& console, CReporter& reporter, CResumeReport* resume,
                     const COutputLock* output, DocumentExport exportDocument)
    : m_opt(opt), m_plan(plan), m_console(console), m_reporter(reporter), m_resume(resume),
      m_output(output), m_export(std::move(exportDocument)), m_listings(console),
      m_results(plan.size()) {
    m_facts.reserve(plan.size());
    for (const PlannedJob& job : plan) {
        m_facts.push_back(InputFacts(job.input));
        m_facts.back().filesKey = opt.filesKey;
    }
    // Matching compares sizes and modification times, so it needs m_facts filled, and the loop
    // below needs its answers.
    if (m_resume)
        MatchResumed();
    for (size_t k = 0; k < plan.size(); ++k) {
        if (m_resume && m_resume->IsResumed(k))
            continue;
        // With three jobs of which the second failed in planning, m_exported is {0, 2}: callback
        // index 1 then means plan position 2. The failed job gets its result at once, so
        // PrintReady does not wait for it.
        if (plan[k].failure.empty())
            m_exported.push_back(k);
        else
            m_results[k] = std::make_unique<Result>(
                Result{false, {}, plan[k].failure, plan[k].failureCode});
    }
}

void CBatchRun::Export(size_t index, CExportProgress& progress,
                       const std::function<void(const ImageRecord&)>& onImage,
                       ExportOutcome& outcome) {
    m_export(m_plan[m_exported[index]], progress, onImage, outcome);
}

void CBatchRun::OnImage(size_t index, const ImageRecord& written) {
    const size_t k = m_exported[index];
    // Uses the file's own path; the archive's name for it is set only in the copy below.
    if (m_opt.bClean && written.bWritten)
        m_stale.Written(k, written.file);
    ImageRecord named;
    // A repeated or unwritten image is still listed, but adds no file to the archive.
    if (m_pArchive) {
        // The archive's name for it; its file goes in once its document is reported.
        if (written.bWritten && !written.bRepeat)
            m_archiveFiles[k].push_back(written.file);
        named = written;
        named.file = m_pArchive->Shown(written.file);
    }
    const ImageRecord& record = m_pArchive ? named : written;
    if (!m_opt.bJson && !m_opt.bList)
        return;
    const size_t records = m_listings.Records(k);
    std::string text;
    if (m_opt.bJson) {
        // Records after a document's first bring their own leading comma, so the pieces join into
        // one list.
        text = (records > 0 ? "," : "") + ImageJson(record, m_opt.bList);
    } else if (m_reporter.IsOutTerminal()) {
        // One table for the run: one header, at the top, and columns kept across documents.
        if (m_listWidths.empty()) {
            // The widths come from the roots of the whole plan, since later documents share the
            // table. An empty m_listWidths also means that the header has not been printed.
            std::vector<std::string> roots;
            for (const PlannedJob& job : m_plan)
                roots.push_back(job.root);
            m_listWidths = ListingWidths(roots);
            m_console.Out(ListingTableLine(ListingHeader(), m_listWidths));
        }
        text = ListingTableLine(ListingFields(record, Shown(m_plan[k].input)), m_listWidths);
    } else {
        text = ListingTabSeparated({record}, Shown(m_plan[k].input));
    }
    // A --list line goes out at once for the document next to report; a --json line is
    // written whole when its document ends, so that nothing on standard error (the same
    // file, perhaps) comes inside it.
    m_listings.Add(k, text, k == m_nNext && !m_opt.bJson);
}

void CBatchRun::OnPages(size_t index, int pageCount) {
    // Keyed by callback index, not plan position; DrawProgress reads it and OnFinished erases it
    // under the same key.
    m_pageCounts[index] = pageCount;
    DrawProgress(index, 0);
}

void CBatchRun::OnPageDone(size_t index, int page) {
    DrawProgress(index, page);
}

void CBatchRun::OnWorkerLine(size_t index, const std::string& line) {
    // A document's lines go just before its status line, so the output is the same for
    // every number of workers; those of the next document to report go out at once.
    const size_t k = m_exported[index];
    m_pendingLines[k].push_back(line);
    if (k == m_nNext)
        PrintPendingLines(k);
}

void CBatchRun::OnFinished(size_t index, const ExportOutcome* outcome, const std::string& crash) {
    m_pageCounts.erase(index);
    const size_t k = m_exported[index];
    // A null outcome means the export ended without giving one; bOutcome records this, and the
    // crash text then serves as the failure.
    m_results[k] = std::make_unique<Result>(Result{
        outcome != nullptr, outcome ? *outcome : ExportOutcome(), crash, kReasonProcessEnded});
    PrintReady(false);
}

void CBatchRun::PrintReady(bool bAll) {
    // Stops at the first document without a result: if 1 and 2 finish while 0 runs, nothing is
    // reported until 0 finishes, then all three are. With bAll such a gap is passed over without a
    // report, though its lines are printed.
    while (m_nNext < m_results.size() && !m_bArchiveBroken) {
        const std::unique_ptr<Result>& result = m_results[m_nNext];
        const bool bResumed = m_resume && m_resume->IsResumed(m_nNext);
        if (!result && !bResumed && !bAll)
            break;
        PrintPendingLines(m_nNext);
        if (bResumed) {
            ReportResumed(m_nNext);
        } else if (result) {
            const PlannedJob& job = m_plan[m_nNext];
            // Only a document with an outcome that is not Failed is cleaned. This comes before
            // Forget, which ends the record of what OnImage saw written.
            if (m_opt.bClean && m_output && result->bOutcome &&
                StatusOf(result->outcome) != DocumentStatus::Failed)
                m_stale.Clean(m_nNext, job.root, m_opt.namePattern, *m_output);
            m_stale.Forget(m_nNext);
            // Runs before the report, so a document whose files could not be archived is never
            // reported as done; m_nNext stays on it.
            if (!AddToArchive(m_nNext))
                return;
            const bool bHeadWritten = m_listings.Open(m_nNext, JsonHead(m_nNext));
            m_reporter.Report(Shown(job.input), Named(job.root),
                              result->bOutcome ? &result->outcome : nullptr, result->failure,
                              result->failureCode, m_facts[m_nNext], bHeadWritten);
        }
        m_listings.Forget(m_nNext);
        // The reference result is dead from here on; outcomes are held only for documents still to
        // be reported.
        m_results[m_nNext].reset();
        ++m_nNext;
    }
    // The document now at the head may be running: its lines and records so far go out now.
    if (m_nNext < m_results.size()) {
        PrintPendingLines(m_nNext);
        if (!m_opt.bJson)
            m_listings.Open(m_nNext, "");
    }
}

std::string CBatchRun::JsonHead(size_t k) const {
    return m_opt.bJson ? ReportJsonHead(Shown(m_plan[k].input), Named(m_plan[k].root), m_facts[k])
                       : "";
}

void CBatchRun::MatchResumed() {
    std::vector<ResumeCandidate> candidates(m_plan.size());
    // Jobs that failed in planning keep an empty candidate, so candidate k still belongs to plan
    // position k.
    for (size_t k = 0; k < m_plan.size(); ++k)
        if (m_plan[k].failure.empty())
            candidates[k] = {m_plan[k].input, m_plan[k].root, m_facts[k].size, m_facts[k].mtime};
    m_resume->Match(candidates, {m_opt.format.WritesPng(), m_opt.bSha256, m_opt.format.bNative,
                                 m_opt.filesKey});
    if (m_resume->UnreadableLines() > 0)
        m_console.ErrLine("folinex-export: " + std::to_string(m_resume->UnreadableLines()) +
                          " unreadable lines of the earlier report skipped (a line cut "
                          "short is exported again)");
}

void CBatchRun::ReportResumed(size_t k) {
    const PlannedJob& job = m_plan[k];
    std::string line;
    // The earlier line is fetched only now; when that fails, the document is reported as failed,
    // not silently skipped.
    if (m_resume->Line(k, line))
        m_reporter.ReportResumed(Shown(job.input), job.root, m_resume->Status(k),
                                 m_resume->Totals(k), line);
    else
        m_reporter.Report(Shown(job.input), job.root, nullptr,
                          "the earlier report can no longer be read", kReasonCannotOpen,
                          m_facts[k], false);
}

std::string CBatchRun::Named(const std::string& path) const {
    return m_pArchive ? m_pArchive->Shown(path) : path;
}

bool CBatchRun::AddToArchive(size_t k) {
    if (!m_pArchive)
        return true;
    std::string error;
    // A document without written images passes an empty list. The list is dropped whether or not
    // the add succeeds.
    const bool bAdded = m_pArchive->Add(m_archiveFiles[k], error);
    m_archiveFiles.erase(k);
    if (bAdded)
        return true;
    // The flag and the message come before the signal, because raise may not return. If it does,
    // the flag keeps later PrintReady calls from reporting more documents.
    m_bArchiveBroken = true;
    m_console.ErrLine("folinex-export: cannot write the archive " +
                      pdfobjects::EscapeControls(m_opt.tarFile) + ": " + error +
                      "; the documents from " + pdfobjects::EscapeControls(Shown(m_plan[k].input)) +
                      " on are not in it");
    std::raise(SIGTERM);
    return false;
}

void CBatchRun::PrintPendingLines(size_t k) {
    const auto pending = m_pendingLines.find(k);
    if (pending == m_pendingLines.end())
        return;
    for (const std::string& line : pending->second)
        m_console.ErrLine(line);
    // Erasing makes repeated calls harmless: PrintReady may come back to the same document while
    // it runs, and each line is printed once.
    m_pendingLines.erase(pending);
}

void CBatchRun::DrawProgress(size_t index, int page) {
    const size_t k = m_exported[index];
    // Counts within the whole plan: with m_exported {0, 2} of three jobs, index 1 shows "[3/3]".
    // Page 0 means that the page count is known but no page is done.
    m_console.Progress("[" + std::to_string(k + 1) + "/" + std::to_string(m_plan.size()) + "] " +
                       pdfobjects::EscapeControls(Shown(m_plan[k].input)) + ": page " +
                       std::to_string(page) + "/" + std::to_string(m_pageCounts[index]));
}
