// The option documentation made from the option table: the committed man page and CLI guide list
// are what the table makes, and the man page sync keeps what was written by hand.
#include "OptionDocs.h"

#include "ToolCommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string ReadText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

constexpr char kRegenerate[] = "run scripts/update-option-docs.sh and commit the result";

// "" when made equals committed, else the first line where they differ (whole pages make
// unreadable failures).
std::string FirstDifference(const std::string& made, const std::string& committed) {
    size_t at = 0, line = 1;
    while (at < made.size() && at < committed.size() && made[at] == committed[at])
        if (made[at++] == '\n')
            ++line;
    if (made == committed)
        return "";
    const size_t start = made.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
    return "line " + std::to_string(line) + ": the table makes \"" +
           made.substr(from, made.find('\n', from) - from) + "\", the file has \"" +
           committed.substr(from, committed.find('\n', from) - from) + "\"";
}

TEST(OptionDocs, CommittedTextIsWhatTheTableMakes) {
    const std::string page = ReadText(FOLINEX_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << FOLINEX_MAN_PAGE;
    std::vector<std::string> notes;
    EXPECT_EQ(FirstDifference(SyncManPageOptions(page, notes), page), "")
        << FOLINEX_MAN_PAGE << ": " << kRegenerate;
    EXPECT_TRUE(notes.empty()) << notes.front();
    EXPECT_EQ(FirstDifference(OptionListMarkdown(), ReadText(FOLINEX_CLI_OPTIONS)), "")
        << FOLINEX_CLI_OPTIONS << ": " << kRegenerate;
}

// A page whose OPTIONS section has every item the sync makes, with hand-written details for one.
std::string SyncedPage(const std::string& detailsOfPng) {
    std::vector<std::string> notes;
    std::string page =
        SyncManPageOptions(".TH T 1\n.SH OPTIONS\nIntro.\n.SH EXIT STATUS\n0.\n", notes);
    const size_t png = page.find(".B \\-\\-png\n");
    const size_t next = page.find(".TP", png);
    return page.insert(next, detailsOfPng);
}

TEST(OptionDocs, ManPageSyncKeepsWhatWasWrittenByHand) {
    const std::string details = ".IP\nHand-written \\fIdetail\\fP.\n.RS\n.EX\nexample\n.EE\n.RE\n";
    const std::string synced = SyncedPage(details);
    std::vector<std::string> notes;
    EXPECT_EQ(SyncManPageOptions(synced, notes), synced) << "a synced page stays as it is";
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(synced.rfind(".TH T 1\n.SH OPTIONS\nIntro.\n.SS ", 0), 0u)
        << "the text before items stays";
    EXPECT_NE(synced.find("\n.SH EXIT STATUS\n0.\n"), std::string::npos) << "later sections stay";
    for (const ToolOption& option : ToolOptionTable())
        EXPECT_NE(synced.find(std::string(".SS ") + option.section + "\n"), std::string::npos);

    struct Case {
        const char* reason;
        std::string page;
        const char* note; // the start of the one note expected
        const char* kept; // text the result must still hold
        const char* gone; // text the result must not hold
    };
    std::string stale = synced; // a table text changed since the page was made
    stale.replace(stale.find("Print this help and exit."), 25, "Show this text.");
    std::string handWritten = synced; // an item added by hand, without the table mark
    handWritten.replace(handWritten.find(".B \\-\\-png\n.\\\" (from the option table)\n"),
                        std::string(".B \\-\\-png\n.\\\" (from the option table)\n").size(),
                        ".B \\-\\-png\nWrite PNG files, by hand.\n");
    std::string unknown = synced; // an option the table does not have
    unknown.insert(unknown.find(".SH EXIT STATUS"), ".TP\n.B \\-\\-gone\nNo longer there.\n");
    std::string missing = synced; // an option item lost from the page
    const size_t quiet = missing.find(".TP\n.B \\-\\-quiet\n");
    missing.erase(quiet, missing.find(".TP", quiet + 1) - quiet);
    const Case cases[] = {
        {"a stale table text is remade", stale, nullptr, "Print this help and exit.",
         "Show this text."},
        {"a hand-written first paragraph is kept after the table's", handWritten,
         "--png: the page's former first paragraph", ".IP\nWrite PNG files, by hand.\n", nullptr},
        {"an option the table lacks is dropped", unknown, "dropped the item of --gone", nullptr,
         "\\-\\-gone"},
        {"an option the page lacks is added", missing, "added an item for --quiet",
         ".B \\-\\-quiet\n.\\\" (from the option table)\nNo engine diagnostics on standard "
         "error.\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        notes.clear();
        const std::string result = SyncManPageOptions(c.page, notes);
        if (c.note) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].rfind(c.note, 0), 0u) << notes[0];
        } else {
            EXPECT_TRUE(notes.empty());
        }
        if (c.kept) {
            EXPECT_NE(result.find(c.kept), std::string::npos) << result;
        }
        if (c.gone) {
            EXPECT_EQ(result.find(c.gone), std::string::npos);
        }
        EXPECT_NE(result.find(details), std::string::npos) << "the details of --png stay";
        std::vector<std::string> again;
        EXPECT_EQ(SyncManPageOptions(result, again), result) << "a second sync changes nothing";
    }
}

TEST(OptionDocs, TextIsEscapedForEachFormat) {
    std::vector<std::string> notes;
    const std::string page = SyncManPageOptions(".SH OPTIONS\n", notes);
    // --list's help holds backslashes and dashes; a help line never starts a roff request.
    // (each on its own: the wrapping may put a line end between them)
    for (const char* escaped : {"\\et,", "\\en,", "\\e\\e."})
        EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
    EXPECT_NE(page.find(".B \\-\\-list\n"), std::string::npos);
    EXPECT_NE(page.find(".BR \\-o \", \" \\-\\-output \" \\fIFOLDER\\fP\"\n"), std::string::npos);
    EXPECT_NE(page.find(".BI \\-\\-root \" OUTPUT_ROOT\"\n"), std::string::npos);
    for (size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1)) {
        if (at + 1 < page.size() && (page[at + 1] == '.' || page[at + 1] == '\'')) {
            EXPECT_TRUE(page.compare(at + 1, 3, ".TP") == 0 ||
                        page.compare(at + 1, 3, ".SS") == 0 || page.compare(at + 1, 2, ".B") == 0 ||
                        page.compare(at + 1, 3, ".\\\"") == 0)
                << page.substr(at + 1, page.find('\n', at + 1) - at - 1);
        }
    }
    const std::string markdown = OptionListMarkdown();
    EXPECT_NE(markdown.find("| `-o FOLDER`, `--output FOLDER` | The output folder"),
              std::string::npos);
    EXPECT_NE(markdown.find("OUTPUT\\_ROOT-NNN.\\*"), std::string::npos)
        << "emphasis marks escaped";
    EXPECT_NE(markdown.find("\\\\t, \\\\n, \\\\\\\\."), std::string::npos) << "backslashes escaped";
}

} // namespace
