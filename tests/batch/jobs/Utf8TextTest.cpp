#include "Utf8Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Text, ValidSequencesAndBadBytes) {
    const struct {
        const char* reason;
        std::string text;
        bool bValid;
    } rows[] = {
        {"empty", "", true},
        {"ASCII", "plain name", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"Latin-1 byte", "caf\xE9", false},
        {"lone continuation byte", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte form", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"sequence cut short at the end", "a\xE2\x82", false},
        {"sequence cut short by ASCII", "\xE2\x82z", false},
        {"FF never appears", "\xFF", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsValidUtf8(row.text), row.bValid) << row.reason;
}

TEST(Utf8Text, PrefixNeverSplitsACharacter) {
    const std::string euro = "\xE2\x82\xAC";
    const struct {
        const char* reason;
        std::string text;
        size_t maxBytes;
        std::string prefix;
    } rows[] = {
        {"short text is whole", "abc", 10, "abc"},
        {"exact fit", "abc", 3, "abc"},
        {"ASCII cut anywhere", "abc", 2, "ab"},
        {"two-byte character dropped whole", "a\xC3\xA9", 2, "a"},
        {"two-byte character kept whole", "a\xC3\xA9", 3, "a\xC3\xA9"},
        {"three-byte character with one byte of room", "ab" + euro, 3, "ab"},
        {"three-byte character with two bytes of room", "ab" + euro, 4, "ab"},
        {"four-byte character dropped whole", "\xF0\x9F\x98\x80", 3, ""},
        {"invalid byte is a character of one byte",
         "a\xFF"
         "b",
         2, "a\xFF"},
        {"cut-short sequence: each byte on its own", "\xE2\x82z", 1, "\xE2"},
        {"valid character after invalid bytes", "\xFF\xC3\xA9", 2, "\xFF"},
        {"surrogate bytes on their own", "\xED\xA0\x80", 2, "\xED\xA0"},
        {"no room", "abc", 0, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Utf8Prefix(row.text, row.maxBytes), row.prefix) << row.reason;
}

} // namespace
