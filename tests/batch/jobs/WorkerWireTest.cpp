// The wire from a worker to the coordinator: an image record's placement and skip reason come
// back as sent, and a record whose placement or skip reason no export makes is refused, as any
// other malformed report is.
#include "WorkerWire.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// A record that decodes as it stands, so a test that changes one field knows that field caused the
// refusal. A resolution of 0 and a negative coordinate are both in range.
ImageRecord PlacedRecord() {
    ImageRecord record;
    record.page = 4;
    record.number = 5;
    record.file = "out/a-005.ppm";
    record.width = 300;
    record.height = 200;
    record.placement.bKnown = true;
    // The order is x0, y0, x1, y1. The fractions are exact in binary, so the box can be compared
    // with == after the round trip.
    record.placement.bbox = {72.5, -10.25, 172.5, 90};
    record.placement.ppi = {216, 0};
    return record;
}

// The bytes of record with its encoded fields changed by change.
std::string Changed(const ImageRecord& record, const std::function<void(json&)>& change) {
    // Works on the encoded bytes because some changes, such as a missing field or a box of three
    // numbers, cannot be expressed in an ImageRecord. The result is still well-formed CBOR, so a
    // refusal comes from the check of the fields and not from the parser.
    const std::string bytes = EncodeRecord(record);
    json fields = json::from_cbor(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    change(fields);
    const std::vector<std::uint8_t> changed = json::to_cbor(fields);
    return std::string(changed.begin(), changed.end());
}

} // namespace

TEST(WorkerWire, PlacementAndSkipTravelWithTheRecord) {
    const ImageRecord placed = PlacedRecord();
    // Used for both decodes, so the second one must overwrite the empty skip reason and the number
    // 5 left by the first.
    ImageRecord back;
    ASSERT_TRUE(DecodeRecord(EncodeRecord(placed), back));
    EXPECT_TRUE(back.placement.bKnown);
    EXPECT_EQ(back.placement.bbox, placed.placement.bbox);
    EXPECT_EQ(back.placement.ppi, placed.placement.ppi);
    EXPECT_EQ(back.skipped, "");

    ImageRecord skipped = placed;
    // A skipped image has no number and no file, only the reason it was left out.
    skipped.number = -1;
    skipped.file.clear();
    skipped.skipped = "small";
    ASSERT_TRUE(DecodeRecord(EncodeRecord(skipped), back));
    EXPECT_EQ(back.skipped, "small");
    EXPECT_EQ(back.number, -1);

    ExportOutcome outcome;
    outcome.skippedSmall = 3;
    outcome.images = {placed, skipped};
    ExportOutcome whole;
    ASSERT_TRUE(DecodeOutcome(EncodeOutcome(outcome), whole));
    EXPECT_EQ(whole.skippedSmall, 3);
    ASSERT_EQ(whole.images.size(), 2u);
    EXPECT_EQ(whole.images[1].skipped, "small");
}

TEST(WorkerWire, APlacementOrSkipNoExportMakesIsRefused) {
    // CBOR can carry NaN and infinity, unlike JSON text, so these values do reach the decoder.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        std::function<void(json&)> change;
        const char* reason;
    } cases[] = {
        {[](json& f) { f["bbox"] = {1, 2, 3}; }, "a box of three numbers"},
        {[](json& f) { f["bbox"] = {1, 2, 3, 4, 5}; }, "a box of five numbers"},
        {[](json& f) { f["ppi"] = {72}; }, "one resolution"},
        {[](json& f) { f["bbox"] = "0 0 1 1"; }, "a box that is no list"},
        {[](json& f) { f["bbox"] = {0, 0, "1", 1}; }, "a box holding a text"},
        {[nan](json& f) { f["bbox"][2] = nan; }, "a box that is not a number"},
        {[infinity](json& f) { f["ppi"][0] = infinity; }, "an endless resolution"},
        {[](json& f) { f["bbox"] = {10, 0, 5, 1}; }, "a box with x1 below x0"},
        {[](json& f) { f["bbox"] = {0, 10, 1, 5}; }, "a box with y1 below y0"},
        {[](json& f) { f["ppi"] = {-72, 72}; }, "a resolution below 0"},
        {[](json& f) { f["skipped"] = "large"; }, "a skip reason no export gives"},
        {[](json& f) { f.erase("skipped"); }, "no skip field"},
        {[](json& f) { f.erase("bbox"); }, "no box"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so nothing carries over from the one before.
        ImageRecord record;
        EXPECT_FALSE(DecodeRecord(Changed(PlacedRecord(), c.change), record)) << c.reason;
        // The same record among an outcome's.
        ExportOutcome outcome;
        // An outcome holds its records in an "images" list with the same field names, so the same
        // change applies to the first element. This guards against a decoder that checks a lone
        // record but lets the same record through inside an outcome.
        outcome.images = {PlacedRecord()};
        const std::string whole = EncodeOutcome(outcome);
        json fields = json::from_cbor(std::vector<std::uint8_t>(whole.begin(), whole.end()));
        c.change(fields["images"][0]);
        const std::vector<std::uint8_t> changed = json::to_cbor(fields);
        ExportOutcome decoded;
        EXPECT_FALSE(DecodeOutcome(std::string(changed.begin(), changed.end()), decoded))
            << c.reason << ", in an outcome";
    }
}
