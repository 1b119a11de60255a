/*
 * Joins the reports of a split job in two passes over their files. The first pass parses each line
 * and keeps its input, status, reasons and place in the file, but not its text. The checks then
 * gather faults in one list, and only when that is empty are the documents put in list order, by
 * dealing them out from the shares in turn, and compared with the list's digest. The second pass
 * copies the lines to out through the descriptors kept open since the first, followed by one
 * summary; the totals go to err.
 */
#include "ReportMerge.h"

#include "EscapedText.h"
#include "ExportToolRun.h"
#include "ReportLines.h"
#include "ResumeReport.h"
#include "ShardList.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <tuple>
#include <unistd.h>

using json = nlohmann::ordered_json;

namespace {

const char kPrefix[] = "folinex-export: --merge: ";

// One document line of a report, as far as the merge needs it.
struct MergedDocument {
    std::string input; // exact bytes
    DocumentStatus status = DocumentStatus::Failed;
    std::string reasonCode; // "" when null
    std::string reason;
    // Where the line lies in its report, without its line feed, so that ReadLine can fetch the
    // same bytes again for the output.
    int64_t offset = 0;
    size_t length = 0;
};

// One report as read.
struct ShareReport {
    std::string path;
    // Stays open from the first pass to the copying of the lines; CloseAll in MergeShareReports
    // closes it.
    int fd = -1;
    std::vector<MergedDocument> documents;
    size_t unreadable = 0;
    size_t summaries = 0;
    // A readable line came after a summary, as when two reports were joined into one file.
    bool bLinesAfterSummary = false;
    // The value of the last summary line read, without the outer "summary" key.
    json summary;
    bool bShard = false;
    // Holds a usable record only while bShard is true.
    ShardRecord shard;
};

// The string at key of object, or "" when it is absent or not a string.
std::string Text(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Reads the shard record of a summary; false when there is none of the types written.
bool ReadShard(const json& summary, ShardRecord& shard) {
    const auto found = summary.find("shard");
    if (found == summary.end() || !found->is_object())
        return false;
    // Each key is tested with contains before it is indexed, because operator[] on a const json
    // requires the key to exist. A negative number is not of the unsigned type and is refused here
    // too.
    const json& record = *found;
    for (const char* key : {"index", "count", "list_documents"})
        if (!record.contains(key) || !record[key].is_number_unsigned())
            return false;
    if (!record.contains("list_sha256") || !record["list_sha256"].is_string())
        return false;
    // --shard takes at most six digits.
    if (record["count"].get<uint64_t>() > 999999 || record["index"].get<uint64_t>() > 999999)
        return false;
    // The limit of 999999 just tested makes the narrowing to int lossless.
    shard.index = record["index"].get<int>();
    shard.count = record["count"].get<int>();
    shard.listDocuments = record["list_documents"].get<size_t>();
    shard.listSha256 = record["list_sha256"].get<std::string>();
    // The index counts from 0, so 3 of 4 is the last share and 4 of 4 is refused. The record of a
    // merged report, index 0 of 1, passes. MergeShareReports relies on both conditions when it
    // divides by the count and uses the index as a slot.
    return shard.count > 0 && shard.index < shard.count;
}

bool ReadShareReport(ShareReport& report, std::string& error) {
    // A failed open leaves -1, which ForEachReportLine answers with the errno value, so there is
    // no separate test here.
    report.fd = open(report.path.c_str(), O_RDONLY | O_CLOEXEC);
    // Shared by all calls of the lambda; ParseReportLine resets it for each line.
    ReportedDocument document;
    const int failure = ForEachReportLine(report.fd, [&](const std::string& line, int64_t start) {
        const ReportLineKind kind = ParseReportLine(line, document);
        // Only counted, so that CheckWhole can report the number; such a line does not count as
        // one after the summary.
        if (kind == ReportLineKind::Unreadable) {
            ++report.unreadable;
            return;
        }
        if (report.summaries > 0)
            report.bLinesAfterSummary = true;
        // Parsed a second time for the reason fields, which ReportedDocument does not carry.
        // ParseReportLine has already accepted the line as an object, so the result is not a
        // discarded value, and at("summary") below finds its key.
        const json parsed = json::parse(line, nullptr, false);
        if (kind == ReportLineKind::Summary) {
            ++report.summaries;
            report.summary = parsed.at("summary");
            report.bShard = ReadShard(report.summary, report.shard);
            return;
        }
        MergedDocument merged;
        merged.input = document.input;
        merged.status = document.status;
        merged.reasonCode = Text(parsed, "reason_code");
        merged.reason = Text(parsed, "reason");
        merged.offset = start;
        merged.length = line.size();
        report.documents.push_back(std::move(merged));
    });
    if (failure != 0)
        error = std::strerror(failure);
    return failure == 0;
}

std::string ShareName(int index, int count) {
    return "share " + std::to_string(index) + "/" + std::to_string(count);
}

std::string Shown(const std::string& text) {
    return pdfobjects::EscapeControls(text);
}

// The faults of one report as a whole run's report: a line cut short, no summary (the run was
// cut short), several (concatenated reports), its lines and its summary at odds.
void CheckWhole(const ShareReport& report, std::vector<std::string>& faults) {
    const std::string name = Shown(report.path);
    // No return here: a report cut short can also lack its summary or have a wrong count, and
    // those faults are listed as well.
    if (report.unreadable > 0)
        faults.push_back(name + ": " + std::to_string(report.unreadable) +
                         " unreadable lines (cut short): resume its run");
    // Without a summary the tests below have nothing to compare with.
    if (report.summaries == 0) {
        faults.push_back(name + ": no summary line, its run was cut short: resume it");
        return;
    }
    if (report.summaries > 1 || report.bLinesAfterSummary) {
        faults.push_back(name + ": more than one run's report (give each share's own report)");
        return;
    }
    // The number of documents the run counted must equal the document lines read. A lost line
    // shows up here even when the lines left are all readable.
    const auto documents = report.summary.find("documents");
    if (documents == report.summary.end() || !documents->is_number_unsigned() ||
        documents->get<size_t>() != report.documents.size())
        faults.push_back(name + ": its summary does not count its " +
                         std::to_string(report.documents.size()) + " document lines");
}

// The merged summary: each count of the first summary added up over all (objects of counts key
// by key), "elapsed" the largest, Booleans true when any is, and the whole list's shard record.
json MergedSummary(const std::vector<const ShareReport*>& shares, const ShardRecord& list,
                   const std::string& digest) {
    // The first share's summary sets the keys and their order. A key found only in a later share
    // is left out, and a value whose type differs between shares keeps what it has so far.
    json merged = shares.front()->summary;
    for (auto& [key, value] : merged.items()) {
        for (size_t k = 1; k < shares.size(); ++k) {
            // A missing key gives null, which fits none of the branches below, so value stays as
            // it is. The conditional yields a temporary copy, whose life the reference extends to
            // the end of the loop body.
            const json& other = shares[k]->summary.contains(key) ? shares[k]->summary[key] : json();
            // Tested before the unsigned case, which would add up elapsed times that are whole
            // numbers. Elapsed times 12.5, 40 and 7 give 40, while document counts 5, 7 and 6 give
            // 18.
            if (key == "elapsed" && value.is_number() && other.is_number())
                value = std::max(value.get<double>(), other.get<double>());
            else if (value.is_number_unsigned() && other.is_number_unsigned())
                value = value.get<uint64_t>() + other.get<uint64_t>();
            else if (value.is_boolean() && other.is_boolean())
                value = value.get<bool>() || other.get<bool>();
            else if (value.is_object() && other.is_object())
                for (auto& [part, count] : value.items())
                    if (count.is_number_unsigned() && other.contains(part) &&
                        other[part].is_number_unsigned())
                        count = count.get<uint64_t>() + other[part].get<uint64_t>();
        }
    }
    // Set after the loop, because the loop treats "shard" as an object of counts and has added up
    // its index and count. The assignment replaces those sums.
    merged["shard"] = {{"index", 0},
                       {"count", 1},
                       {"list_documents", list.listDocuments},
                       {"list_sha256", digest}};
    return json{{"summary", merged}};
}

bool ReadLine(const ShareReport& report, const MergedDocument& document, std::string& line) {
    return ReadReportLine(report.fd, document.offset, document.length, line);
}

} // namespace

int MergeShareReports(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
    // The code below takes reports.front(), which needs at least one element.
    if (paths.empty())
        return kExitUsage;
    // Sized once and not resized afterwards: reference, shares and order hold pointers to these
    // elements and their documents.
    std::vector<ShareReport> reports(paths.size());
    // Closes the descriptors on every return path, including the early ones where some reports
    // have not been opened yet and still hold -1.
    struct CloseAll {
        std::vector<ShareReport>& reports;
        ~CloseAll() {
            for (const ShareReport& report : reports)
                if (report.fd >= 0)
                    close(report.fd);
        }
    } closeAll{reports};
    for (size_t k = 0; k < paths.size(); ++k) {
        reports[k].path = paths[k];
        std::string error;
        if (!ReadShareReport(reports[k], error)) {
            err << kPrefix << "cannot read the report " << Shown(paths[k]) << ": " << error << "\n"
                << std::flush;
            return kExitUsage;
        }
    }

    // Faults are gathered rather than returned one at a time, so that a single run names all the
    // shares to repeat.
    std::vector<std::string> faults;
    for (const ShareReport& report : reports)
        CheckWhole(report, faults);
    // The list the shares are of: that of the most reports (of the first among equals).
    using ListKey = std::tuple<int, size_t, std::string>;
    // How many reports name each list. Two reports belong to the same list when the share count,
    // the number of documents and the digest all agree.
    std::map<ListKey, size_t> lists;
    const ShareReport* reference = nullptr;
    size_t most = 0;
    for (const ShareReport& report : reports) {
        if (!report.bShard)
            continue;
        const size_t count = ++lists[ListKey(report.shard.count, report.shard.listDocuments,
                                             report.shard.listSha256)];
        // Strictly greater, so the list that reaches the highest number first wins. For reports of
        // lists A, B, B, A the reference is the third one, since B reaches 2 before A does.
        if (count > most) {
            most = count;
            reference = &report;
        }
    }
    // The reports in list order: the share of index k at k; an unsharded report alone is the
    // whole list.
    std::vector<const ShareReport*> shares;
    ShardRecord list;
    if (!reference) {
        // No report has a usable shard record here. One alone is accepted as a whole list, but
        // several cannot be put in order. A report without a summary gets no further fault, as
        // CheckWhole has already named it.
        if (reports.size() > 1 || reports.front().summaries == 0) {
            for (const ShareReport& report : reports)
                if (report.summaries > 0)
                    faults.push_back(Shown(report.path) + ": not a share (its run had no --shard)");
        } else {
            // With one share the ordering below takes the documents just as they stand in the
            // report.
            shares.push_back(&reports.front());
            list.count = 1;
            list.listDocuments = reports.front().documents.size();
        }
    } else {
        list = reference->shard;
        // A slot left null belongs to an index that is reported missing below, so the slots are
        // followed only after that has been ruled out.
        shares.assign(static_cast<size_t>(list.count), nullptr);
        std::map<int, std::vector<std::string>> given;
        for (const ShareReport& report : reports) {
            // A report without a summary matches none of these branches: CheckWhole has named it,
            // and its share then also shows up as missing.
            if (report.summaries > 0 && !report.bShard) {
                faults.push_back(Shown(report.path) + ": not a share (its run had no --shard)");
            } else if (report.bShard && (report.shard.count != list.count ||
                                         report.shard.listDocuments != list.listDocuments ||
                                         report.shard.listSha256 != list.listSha256)) {
                faults.push_back(
                    Shown(report.path) + ": " + ShareName(report.shard.index, report.shard.count) +
                    " of another list (of " + std::to_string(report.shard.listDocuments) +
                    " documents; the others: " + std::to_string(list.count) + " shares of " +
                    std::to_string(list.listDocuments) + ")");
            } else if (report.bShard) {
                given[report.shard.index].push_back(Shown(report.path));
                // In range, because ReadShard guarantees index < count and this count has just
                // been found equal to list.count.
                shares[static_cast<size_t>(report.shard.index)] = &report;
            }
        }
        for (int index = 0; index < list.count; ++index) {
            const auto found = given.find(index);
            if (found == given.end()) {
                faults.push_back(ShareName(index, list.count) + " missing");
                continue;
            }
            if (found->second.size() > 1) {
                std::string names;
                for (const std::string& name : found->second)
                    names += (names.empty() ? "" : ", ") + name;
                faults.push_back(ShareName(index, list.count) + " given twice: " + names);
                continue;
            }
            // Document i of the list belongs to share i % count, so a share holds index, index +
            // count and so on. With 10 documents and 4 shares, index 1 expects (10 - 1 - 1) / 4 +
            // 1 = 3, namely 1, 5 and 9, and index 2 expects 2, namely 2 and 6. The first test
            // keeps the unsigned subtraction from wrapping when there are fewer documents than
            // shares: index 3 of 3 documents expects 0.
            const size_t expected = static_cast<size_t>(index) < list.listDocuments
                                        ? (list.listDocuments - 1 - static_cast<size_t>(index)) /
                                                  static_cast<size_t>(list.count) +
                                              1
                                        : 0;
            const ShareReport& share = *shares[static_cast<size_t>(index)];
            // Only changes the wording of the fault. An interrupted share that still holds all its
            // documents is accepted.
            const auto interrupted = share.summary.find("interrupted");
            const bool bInterrupted = interrupted != share.summary.end() &&
                                      interrupted->is_boolean() && interrupted->get<bool>();
            if (share.summaries > 0 && share.documents.size() != expected)
                faults.push_back(Shown(share.path) + ": " + ShareName(index, list.count) +
                                 (bInterrupted ? " was interrupted: it" : "") + " holds " +
                                 std::to_string(share.documents.size()) + " of its " +
                                 std::to_string(expected) + " documents");
        }
    }
    // Each input once and in its place: the inputs in list order must give the list's digest.
    std::vector<std::string> inputs;
    std::vector<std::pair<const ShareReport*, const MergedDocument*>> order;
    // With no faults every slot is filled and every share has exactly its expected number of
    // documents, which is what makes the indexing below stay in bounds.
    if (faults.empty()) {
        const size_t n = shares.size();
        // Undoes the dealing out: with 3 shares, document 7 of the list is document 7 / 3 = 2 of
        // share 7 % 3 = 1, both counted from 0.
        for (size_t i = 0; i < list.listDocuments; ++i) {
            const ShareReport* share = shares[i % n];
            const MergedDocument* document = &share->documents[i / n];
            inputs.push_back(document->input);
            order.emplace_back(share, document);
        }
        // An unsharded report carries no digest to compare with. For shares, right counts are not
        // enough: a document swapped for another or out of place changes the digest.
        if (reference && ListSha256(inputs) != list.listSha256) {
            // Names the repeated inputs as a hint to the cause. Comparing with exactly 2 lists an
            // input once, however often it occurs.
            std::map<std::string, size_t> seen;
            for (const std::string& input : inputs)
                if (++seen[input] == 2)
                    faults.push_back(Shown(input) + ": reported more than once");
            faults.push_back("the shares' documents are not those of their list in its order "
                             "(list_sha256 differs)");
        }
    }
    // Comes before the first write to out.
    if (!faults.empty()) {
        for (const std::string& fault : faults)
            err << kPrefix << fault << "\n";
        err << kPrefix << "not merged: re-run the shares named (with --resume) and merge again\n"
            << std::flush;
        return kExitSharesIncomplete;
    }

    // The documents not done, by reason code; then the merged report.
    std::map<std::string, std::vector<const MergedDocument*>> notDone;
    // Indexed by the value of DocumentStatus; the totals line reads 0 as done, 1 as with problems
    // and 2 as failed, so the enumerators must keep those values.
    size_t counts[3] = {0, 0, 0};
    for (const auto& [share, document] : order) {
        ++counts[static_cast<int>(document->status)];
        // A document done with problems is listed too, under its reason code or under "(none)"
        // when it has none. The map sorts the codes, and within a code the documents stay in list
        // order.
        if (document->status != DocumentStatus::Done)
            notDone[document->reasonCode.empty() ? "(none)" : document->reasonCode].push_back(
                document);
    }
    std::string line;
    // The text comes from the file again instead of being dumped from the parsed JSON, which could
    // change spacing or number formats.
    for (const auto& [share, document] : order) {
        if (!ReadLine(*share, *document, line)) {
            err << kPrefix << "cannot read the report " << Shown(share->path) << " again\n"
                << std::flush;
            return kExitUsage;
        }
        out << line << "\n";
    }
    // A lone unsharded report keeps its summary without gaining a shard record. A lone share of 1
    // goes the other way and has its record rewritten.
    if (shares.size() == 1 && !reference)
        out << json{{"summary", shares.front()->summary}}.dump() << "\n";
    else
        out << MergedSummary(shares, list, ListSha256(inputs)).dump() << "\n";
    out << std::flush;
    if (!notDone.empty()) {
        err << "Not done, by reason code:\n";
        for (const auto& [code, documents] : notDone) {
            err << "  " << code << " (" << documents.size() << "):\n";
            for (const MergedDocument* document : documents)
                err << "    " << Shown(document->input)
                    << (document->reason.empty() ? "" : ": " + Shown(document->reason)) << "\n";
        }
    }
    err << "Merged " << shares.size() << (shares.size() == 1 ? " share" : " shares") << ": "
        << list.listDocuments << (list.listDocuments == 1 ? " document" : " documents") << " ("
        << counts[0] << " done, " << counts[1] << " with problems, " << counts[2] << " failed)\n"
        << std::flush;
    // Documents with problems count as not done for the exit code, just as failed ones do.
    return counts[1] + counts[2] > 0 ? kExitFailed : kExitDone;
}
