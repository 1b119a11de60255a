// File names from a --name pattern: what they become, which patterns are refused and why, and
// which names --clean takes for a pattern's.
#include "ImageName.h"

#include <gtest/gtest.h>

namespace {

// The last part of the root, "Paper", fills {title} while its folder "out/" stays in front, and
// the kind picks the extension. An empty pattern works like "{title}-{n}" here, although
// IsGoodNamePattern refuses an empty one.
TEST(ImageName, PatternsFillInTheirFields) {
    const struct {
        const char* pattern;
        // Only {n} is padded, to at least three digits: page 4 stays "p4" while number 5 becomes
        // "005". An object of -1 is written as 0.
        int page, number, object;
        ImageKind kind;
        const char* name;
        const char* reason;
    } rows[] = {
        {"", 4, 5, 12, ImageKind::Jpeg, "out/Paper-005.jpg", "no pattern: today's names"},
        {"{title}-{n}", 4, 5, 12, ImageKind::Jpeg, "out/Paper-005.jpg", "the default, spelled out"},
        {"{title}-p{page}-{n}", 4, 5, 12, ImageKind::Jpeg, "out/Paper-p4-005.jpg", "by page"},
        {"{title}-p{page}-{n}", 0, 1234, 12, ImageKind::Png, "out/Paper-p0-1234.png",
         "a rescued image has page 0; numbers grow past three digits"},
        {"{n}_{title}_obj{obj}", 1, 0, -1, ImageKind::Pbm, "out/000_Paper_obj0.pbm",
         "an inline image has object 0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ImageName("out/Paper", row.pattern, row.page, row.number, row.object, row.kind),
                  row.name)
            << row.reason;
}

// A good pattern holds both {title} and {n}, keeps {n} apart from a field before it by something
// other than digits, and has no path separator, ".." or control character.
TEST(ImageName, PatternsThatCouldLeaveTheFolderOrCollideAreRefused) {
    const struct {
        const char* pattern;
        bool bGood;
        const char* reason;
    } rows[] = {
        {"{title}-{n}", true, "the default"},
        {"{title}.p{page}.{obj}.{n}", true, "every field, kept apart by dots"},
        {"{n}-{title}", true, "the number first"},
        {"{title}-p{page}-{n}x", true, "text after the number"},
        {"../{title}-{n}", false, "climbs out of the folder"},
        {"{title}..{n}", false, "\"..\" anywhere"},
        {"sub/{title}-{n}", false, "a sub folder"},
        {"{title}", false, "no number: every image of a document the same name"},
        {"p{page}-{n}", false, "no title: two documents in one folder would collide"},
        {"{title}{n}", false, "a title ending in digits runs into the number"},
        {"{title}-{page}{n}", false, "page 1 number 012 and page 10 number 12 read alike"},
        {"{title}-{page}12{n}", false, "digits alone do not keep numbers apart"},
        {"{title}-{n}-{size}", false, "an unknown field"},
        {"{title}-{n", false, "a brace not closed"},
        {"{title}-n}", false, "a brace that closes nothing"},
        {"{title}\t{n}", false, "a control character"},
        {"", false, "empty"},
    };
    for (const auto& row : rows) {
        // A new string for each row, so a reason given for one pattern cannot be mistaken for the
        // next one's.
        std::string why;
        EXPECT_EQ(IsGoodNamePattern(row.pattern, why), row.bGood) << row.reason;
        // The reason must be empty exactly when the pattern is good: a refusal without a reason
        // fails here, and so does a reason left beside an accepted pattern.
        EXPECT_EQ(why.empty(), row.bGood) << row.reason << ": " << why;
    }
}

// The names are bare, without a folder, and the title is "a". A loose match would take other
// documents' files: "a-p12-005-p1-006.jpg" is page 1, number 6 of a document titled "a-p12-005",
// so it must not count as one of "a".
TEST(ImageName, CleanTakesOnlyNamesThePatternMakesForTheTitle) {
    const struct {
        const char* name;
        const char* pattern;
        bool bMatches;
        const char* reason;
    } rows[] = {
        {"a-000.ppm", "", true, "the default"},
        {"a-1000.jpg", "", true, "four digits"},
        {"a-00.ppm", "", false, "two digits are no number of ours"},
        {"ab-000.ppm", "", false, "another title"},
        {"a-000.txt", "", false, "an extension the export never writes"},
        {"a-p4-005.jpg", "{title}-p{page}-{n}", true, "by page"},
        {"a-p-005.jpg", "{title}-p{page}-{n}", false, "no page"},
        {"a-005.jpg", "{title}-p{page}-{n}", false, "today's name is not the pattern's"},
        {"a-p12-005-p1-006.jpg", "{title}-p{page}-{n}", false, "another document's title"},
        {"007_a_obj12.png", "{n}_{title}_obj{obj}", true, "the number first"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsNameOfPattern(row.name, row.pattern, "a"), row.bMatches) << row.reason;
}

} // namespace
