// The content scan behind a page drawn past operators with too few operands: what it takes out
// and, as much, what it must leave alone.
#include "CContentRepair.h"

#include "PdfEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ContentRepair, TakesOutOnlyOperatorsWithTooFewOperands) {
    using namespace std::string_literals;
    // Here count is the number of operators taken out. Their operands go with them, but the blanks
    // on both sides stay: in "0 0 m 1 2 re S 12 Tf" the re has two of its four operands and Tf one
    // of two, which leaves "0 0 m  S " with two blanks in the middle and one at the end.
    const struct {
        const char* reason;
        std::string content;
        std::string repaired;
        int count;
    } rows[] = {
        {"a sound content stays", "q 1 0 0 1 0 0 cm /Im1 Do Q", "q 1 0 0 1 0 0 cm /Im1 Do Q", 0},
        {"too few between two draws, with its operands", "/Im1 Do 0 cm /Im2 Do",
         "/Im1 Do  /Im2 Do", 1},
        {"two of them, the last at the very end", "0 0 m 1 2 re S 12 Tf", "0 0 m  S ", 2},
        {"an array is one operand", "[1 2] 0 d [3] d", "[1 2] 0 d ", 1},
        {"a dictionary is one operand", "/Tag << /A [1 2] /B << /C 3 >> >> BDC EMC",
         "/Tag << /A [1 2] /B << /C 3 >> >> BDC EMC", 0},
        {"a string's bytes are no operator", "BT (0 cm) Tj <30> Tj ET", "BT (0 cm) Tj <30> Tj ET",
         0},
        {"an inline image's data is passed over to its EI",
         "BI /W 2 /H 1 /CS /G /BPC 8 ID \x01 cm EI 0 cm /Im1 Do"s,
         "BI /W 2 /H 1 /CS /G /BPC 8 ID \x01 cm EI  /Im1 Do"s, 1},
        {"unknown operators and those of varying operands are the engine's to judge",
         "foo sc 1 SCN /Im1 Do", "foo sc 1 SCN /Im1 Do", 0},
        {"more operands than needed: the engine takes the last ones", "1 2 3 w", "1 2 3 w", 0},
        {"comments are kept", "% 0 cm\n/Im1 Do", "% 0 cm\n/Im1 Do", 0},
    };
    // One engine serves the whole table. The loop uses EXPECT, not ASSERT, so a failing row does
    // not return early and DestroyEngine is still reached.
    ASSERT_EQ(0, pdfobjects::InitEngine(nullptr, nullptr, nullptr));
    for (const auto& row : rows) {
        // Starts at a value no row expects, so a call that leaves count unset is noticed even
        // where 0 is right.
        int count = -1;
        EXPECT_EQ(row.repaired, pdfobjects::CContentRepair::WithoutShortOperators(row.content, count))
            << row.reason;
        EXPECT_EQ(row.count, count) << row.reason;
    }
    pdfobjects::DestroyEngine();
}

} // namespace
