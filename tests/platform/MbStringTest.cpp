/*
 * Checks that searching, lower-casing and caseless comparison work on whole characters of the
 * active locale and not on single bytes. Two fixtures switch LC_ALL to Shift_JIS or C.UTF-8, skip
 * the test when that locale is unavailable, and return to "C" afterwards because the locale
 * belongs to the whole process. Search rows go through ExpectSearches, which puts the same text to
 * three search functions.
 */
#include "CString.h"
#include "DoubleByteLocale.h"
#include "MbString.h"

#include <clocale>
#include <gtest/gtest.h>

namespace {
struct SearchRow {
    const char* text;
    char ch;
    int last;  // expected _mbsrchr position, -1 for none
    int first; // expected _mbschr position, -1 for none
    const char* reason;
};

// Turns a result pointer into a byte offset: a hit at base + 2 gives 2, and null gives -1.
int Pos(const char* base, const char* p) {
    return p ? static_cast<int>(p - base) : -1;
}

void ExpectSearches(const SearchRow& row) {
    // Without the cast, a byte from 0x80 up would become a huge unsigned value where char is
    // signed.
    unsigned c = static_cast<unsigned char>(row.ch);
    EXPECT_EQ(Pos(row.text, _mbsrchr(row.text, c)), row.last) << row.reason;
    EXPECT_EQ(Pos(row.text, _mbschr(row.text, c)), row.first) << row.reason;
    // ReverseFind has to agree with _mbsrchr, so both share one expected column.
    EXPECT_EQ(CString(row.text).ReverseFind(row.ch), row.last) << row.reason;
}

class ShiftJis : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = UseShiftJisLocale();
        if (!why.empty())
            GTEST_SKIP() << why;
    }
    void TearDown() override { RestoreCLocale(); }
};

class Utf8 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, "C.UTF-8"))
            GTEST_SKIP() << "no C.UTF-8 locale";
    }
    void TearDown() override { RestoreCLocale(); }
};
} // namespace

// 0x95 0x5C is one kanji; 0x83 0x41 is one katakana whose second byte is the code of 'A'.
TEST_F(ShiftJis, TrailingBytesAreNeverFound) {
    // One literal is split after \x41 because a hex escape takes in each hex digit that follows; a
    // joined 'A' would become part of the escape.
    const SearchRow rows[] = {
        {"\x95\x5c", '\\', -1, -1, "the kanji's second byte is not a backslash"},
        {"a\\\x95\x5c", '\\', 1, 1, "the real backslash before the kanji is found"},
        {"\x95\x5c\\", '\\', 2, 2, "a backslash right after the kanji is found"},
        {"\x83\x41", 'A', -1, -1, "the katakana's second byte is not an 'A'"},
        {"\x83\x41"
         "A",
         'A', 2, 2, "a single-byte 'A' after it is found"},
        {"x.\x95\x5c.y", '.', 4, 1, "dots on both sides of a double-byte character"},
    };
    for (const SearchRow& row : rows)
        ExpectSearches(row);
}

TEST_F(ShiftJis, LowerCasingTouchesOnlyWholeCharacters) {
    struct Row {
        const char* in;
        const char* out;
        const char* reason;
    } rows[] = {
        {"\x83\x41"
         "ABC",
         "\x83\x41"
         "abc",
         "the katakana stays, the single-byte letters go down"},
        {"\x82\x60", "\x82\x81", "a full-width A becomes a full-width a"},
        {"\x95\x5cZ", "\x95\x5cz", "a kanji before a letter is kept"},
    };
    for (const Row& row : rows) {
        CString s(row.in);
        s.MakeLower();
        EXPECT_EQ(s, row.out) << row.reason;
    }
    // A byte-wise lower-casing would turn 0x83 0x41 into 0x83 0x61, another character.
    EXPECT_NE(CString("\x83\x41").CompareNoCase("\x83\x61"), 0);
}

TEST_F(Utf8, BrokenSequencesStepOneByte) {
    // Positions count bytes, not characters: in the last row the two-byte letters fill 0-1 and
    // 3-4, so the dot is at 5.
    const SearchRow rows[] = {
        {"\xff/", '/', 1, 1, "an invalid byte does not swallow the separator after it"},
        {"\xe2/x", '/', 1, 1, "a cut three-byte sequence does not swallow the separator"},
        {"\xc3\xa4/\xc3\xa4.", '.', 5, 5, "two-byte characters around the separator"},
    };
    for (const SearchRow& row : rows)
        ExpectSearches(row);
}

TEST_F(Utf8, LowerCasingAndComparisonFollowTheLocale) {
    CString s("\xc3\x84RGER"); // "ÄRGER"
    s.MakeLower();
    EXPECT_EQ(s, "\xc3\xa4rger");
    EXPECT_EQ(CString("Stra\xc3\x9f"
                      "E")
                  .CompareNoCase("stra\xc3\x9f"
                                 "e"),
              0);
    // A text that is a mere prefix of the other must not compare as equal.
    EXPECT_NE(CString("report").CompareNoCase("reports"), 0);
}
