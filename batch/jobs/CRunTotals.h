#pragma once
// The totals of a run for its end summary: documents by status, images by kind, bytes written
// and the run's time, as a line for standard error and as the last line of --json.
#include "ExportOutcome.h"
#include "ShardList.h"
#include "StatusLine.h"

#include <cstdint>
#include <string>

class CRunTotals {
public:
    // bListOnly: images are counted as listed, not written.
    explicit CRunTotals(bool bListOnly) : m_bListOnly(bListOnly) {}

    // Counts one reported document; outcome may be null (failed before its export). bResumed:
    // repeated from an earlier report, not exported by this run.
    void Add(DocumentStatus status, const ExportOutcome* outcome, bool bResumed);

    // "Summary: 3 documents (2 done, 1 failed); 12 images (10 jpg, 2 ppm); 1234 bytes written;
    // 2.5 s" (with "N resumed" among the documents, "listed" for images with --list).
    std::string Line(double seconds) const;
    // {"summary": {"documents": N, "done", "problems", "failed", "resumed", "images": N,
    // "images_by_kind": {"jpg", "pbm", "ppm", "png", "jp2", "j2k", "tif"}, "bytes_written", "elapsed",
    // "interrupted"}}: no document line has a "summary" key. interrupted: the stop signal, or 0.
    std::string Json(double seconds, int interrupted) const;

    // A sharded run: Json ends with "shard": {"index", "count", "list_documents", "list_sha256"}.
    void SetShard(const ShardRecord& shard) { m_shard = shard; }

private:
    bool m_bListOnly;
    int64_t m_documents[3] = {0, 0, 0}; // by DocumentStatus
    int64_t m_resumed = 0;
    int64_t m_images[kImageKinds] = {};
    int64_t m_bytes = 0;
    ShardRecord m_shard; // count 0: not sharded
    int64_t m_skippedSmall = 0; // images left out by --min-size
};
