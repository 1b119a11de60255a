#pragma once
// folinex-export --merge REPORT...: the --json reports of the N runs of a sharded job (--shard K/N
// or auto/N, one report per share) checked to be every share of one list once, each input once
// and in place, and merged into the report one run over the list would have written.
#include <ostream>
#include <string>
#include <vector>

// Merges reports (paths; their order does not matter). Each must be one run's whole report:
// its document lines, then its summary as the last line. Sharded reports must carry the same
// "shard" list (count, list_documents, list_sha256), each index once, each with the documents of
// its share; one report without a "shard" record (an unsharded run) is a whole list of its own
// and is passed through, but does not go with others.
// On success out gets the document lines in list order (byte for byte as the shares wrote them)
// and one summary: counts and bytes added up, "elapsed" the longest share's, "interrupted" when
// any was, and "shard" {"index": 0, "count": 1, "list_documents", "list_sha256"} of the whole
// list; err gets the documents not done grouped by reason code, and one line of totals.
// Otherwise out gets nothing and err names each fault ("share 2/4 missing", "share 1/4 given twice:
// A, B", "A is a share of another list", a report cut short).
// Returns 0 (complete, every document done), 1 (complete, some document not done), 4 (a share
// missing, twice, cut short or of another list) or 2 (a report cannot be read).
int MergeShareReports(const std::vector<std::string>& reports, std::ostream& out,
                      std::ostream& err);
