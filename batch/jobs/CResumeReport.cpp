/*
 * Finds, in the reports of earlier runs, the documents that need not be exported again. Open
 * collects descriptors, Match scans them in the order opened and notes for each candidate where
 * its line lies, and Totals and Line serve the matched ones from those notes. Match must therefore
 * come after every Open and before Totals or Line, and the descriptors stay open until
 * destruction.
 */
#include "CResumeReport.h"

#include "ReportLines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Whether every file is still a regular file of its recorded size.
bool FilesIntact(const std::vector<std::pair<std::string, int64_t>>& files) {
    // Sizes are compared, not contents. lstat makes a symbolic link count as changed, even one to
    // a file of the right size; an empty list passes.
    for (const auto& [path, bytes] : files) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes)
            return false;
    }
    return true;
}

} // namespace

CResumeReport::~CResumeReport() {
    for (const int fd : m_fds)
        close(fd);
}

bool CResumeReport::Open(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Stored before the check below, so the destructor closes it on that failure too.
    m_fds.push_back(fd);
    struct stat report, out;
    // Device and inode identify the file itself, so another path or a link to it is caught as
    // well.
    if (fstat(fd, &report) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
        report.st_dev == out.st_dev && report.st_ino == out.st_ino) {
        error = "it is standard output: write the new report to another file";
        return false;
    }
    return true;
}

void CResumeReport::Match(const std::vector<ResumeCandidate>& candidates,
                          const ResumeChoices& choices) {
    m_matches.assign(candidates.size(), Matched());
    std::unordered_map<std::string, size_t> byInput;
    for (size_t k = 0; k < candidates.size(); ++k)
        if (!candidates[k].input.empty()) // a document that failed before its export
            byInput.emplace(candidates[k].input, k);
    // emplace keeps the first entry, so of candidates with the same input just the first can
    // match.
    ReportedDocument document;
    for (size_t report = 0; report < m_fds.size(); ++report)
        ForEachReportLine(m_fds[report], [&](const std::string& line, int64_t start) {
            const ReportLineKind kind = ParseReportLine(line, document);
            if (kind == ReportLineKind::Unreadable)
                ++m_unreadable;
            if (kind != ReportLineKind::Document)
                return;
            const auto found = byInput.find(document.input);
            if (found == byInput.end())
                return;
            Matched& match = m_matches[found->second];
            // Reset before the checks, so the last line about a document decides: if an earlier
            // line passed and a later one fails, the document ends unmatched.
            match = Matched();
            if (CheckResume(document, candidates[found->second], choices) != ResumeCheck::Resume ||
                !FilesIntact(document.files))
                return;
            // Position and length are kept instead of the text; Line reads it back from the same
            // descriptor when needed.
            match.file = report;
            match.offset = start;
            match.length = line.size();
            match.status = document.status;
            std::memcpy(match.written, document.written, sizeof match.written);
            match.bytes = document.bytes;
            match.skippedSmall = document.skippedSmall;
        });
}

ExportOutcome CResumeReport::Totals(size_t k) const {
    ExportOutcome outcome;
    std::memcpy(outcome.written, m_matches[k].written, sizeof outcome.written);
    outcome.bytesWritten = m_matches[k].bytes;
    outcome.skippedSmall = m_matches[k].skippedSmall;
    return outcome;
}

bool CResumeReport::Line(size_t k, std::string& line) const {
    const Matched& match = m_matches[k];
    if (!ReadReportLine(m_fds[match.file], match.offset, match.length, line))
        return false;
    line = ResumedLine(line);
    return true;
}
