/*
 * Adds up a run document by document and renders the sums in two forms, a sentence for people and
 * one line of JSON. The counts grow only in Add; Line and Json just read them, so calling either
 * changes nothing. Both derive the document total from the three status counts and the image total
 * from the counts by kind, so a total cannot disagree with its parts.
 */
#include "CRunTotals.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {

// Seconds to the millisecond.
double Rounded(double seconds) {
    // 2.34567 is scaled to 2345.67, rounds to 2346 and comes back as 2.346.
    return std::round(seconds * 1000) / 1000;
}

} // namespace

void CRunTotals::Add(DocumentStatus status, const ExportOutcome* outcome, bool bResumed) {
    ++m_documents[static_cast<int>(status)];
    // A resumed document is also counted under its status, so this count overlaps the other three
    // and must not be added to the total.
    if (bResumed)
        ++m_resumed;
    if (!outcome)
        return;
    for (int k = 0; k < kImageKinds; ++k)
        m_images[k] += m_bListOnly ? outcome->listed[k] : outcome->written[k];
    m_bytes += outcome->bytesWritten;
    m_skippedSmall += outcome->skippedSmall;
}

std::string CRunTotals::Line(double seconds) const {
    const int64_t documents = m_documents[0] + m_documents[1] + m_documents[2];
    std::string line = "Summary: " + std::to_string(documents) +
                       (documents == 1 ? " document" : " documents");
    // The first part printed opens the bracket and later ones follow a comma: counts 2, 0, 1 give
    // " (2 done, 1 failed". With no documents nothing is opened, so nothing is closed below.
    const char* separator = " (";
    const char* names[] = {"done", "with problems", "failed"};
    for (int s = 0; s < 3; ++s) {
        if (m_documents[s] == 0)
            continue;
        line += separator + std::to_string(m_documents[s]) + " " + names[s];
        separator = ", ";
    }
    if (m_resumed > 0)
        line += separator + std::to_string(m_resumed) + " resumed";
    if (documents > 0)
        line += ")";
    int64_t images = 0;
    for (int64_t count : m_images)
        images += count;
    line += "; " + std::to_string(images) + (images == 1 ? " image" : " images") +
            (m_bListOnly ? " listed" : "");
    separator = " (";
    for (int k = 0; k < kImageKinds; ++k) {
        const ImageKind kind = static_cast<ImageKind>(k);
        const int64_t count = m_images[k];
        if (count == 0)
            continue;
        line += separator + std::to_string(count) + " " + ImageKindExtension(kind);
        separator = ", ";
    }
    if (images > 0)
        line += ")";
    if (m_skippedSmall > 0)
        line += "; " + std::to_string(m_skippedSmall) + " skipped as small";
    if (!m_bListOnly)
        line += "; " + std::to_string(m_bytes) + (m_bytes == 1 ? " byte" : " bytes") + " written";
    char time[32];
    std::snprintf(time, sizeof time, "; %.1f s", seconds);
    return line + time;
}

std::string CRunTotals::Json(double seconds, int interrupted) const {
    json summary;
    summary["documents"] = m_documents[0] + m_documents[1] + m_documents[2];
    summary["done"] = m_documents[0];
    summary["problems"] = m_documents[1];
    summary["failed"] = m_documents[2];
    summary["resumed"] = m_resumed;
    int64_t images = 0;
    json byKind = json::object();
    for (int k = 0; k < kImageKinds; ++k) {
        images += m_images[k];
        // Kinds without images stay in as 0, unlike in Line, so the keys are the same in every
        // run.
        byKind[ImageKindExtension(static_cast<ImageKind>(k))] = m_images[k];
    }
    summary["images"] = images;
    summary["images_by_kind"] = byKind;
    summary["skipped_small"] = m_skippedSmall;
    summary["listed"] = m_bListOnly;
    summary["bytes_written"] = m_bytes;
    summary["elapsed"] = Rounded(seconds);
    summary["interrupted"] = interrupted != 0;
    if (m_shard.count > 0)
        summary["shard"] = {{"index", m_shard.index},
                            {"count", m_shard.count},
                            {"list_documents", m_shard.listDocuments},
                            {"list_sha256", m_shard.listSha256}};
    // The ordered type keeps keys as inserted, which puts the shard last, and dump without an
    // indent writes no line breaks.
    return json{{"summary", summary}}.dump();
}
