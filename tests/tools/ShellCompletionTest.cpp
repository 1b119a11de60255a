// The shell completion made at build time: bash completes folinex-export's options from a
// partial one and the files or folders an option's value names; zsh's function is made from the
// same table.
#include "ChildProcess.h"
#include "ShellCompletion.h"
#include "TempDir.h"
#include "ToolCommandLine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// What bash's completion offers for words (the last one being completed), run in cwd.
std::vector<std::string> Complete(const std::vector<std::string>& words, const std::string& cwd) {
    std::string array;
    // Single quotes keep an empty word as an array element of its own, which the "--pages" row
    // needs; a word must not itself hold a single quote.
    for (const std::string& word : words)
        array += " '" + word + "'";
    // The function is called directly with the variables bash would set on Tab. COMP_CWORD is the
    // last index, 2 for {"folinex-export", "-o", "o"}, so words must not be empty.
    const std::string script = "source '" FOLINEX_BASH_COMPLETION "' && COMP_WORDS=(" + array +
                               ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                               " && _folinex_export && printf '%s\\n' \"${COMPREPLY[@]}\"";
    const ChildRun run = RunChild({"/bin/bash", "--norc", "-c", script}, cwd);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> offered = Lines(run.out);
    std::sort(offered.begin(), offered.end());
    // With an empty COMPREPLY, printf still prints one blank line; dropping it makes "nothing
    // offered" an empty vector.
    offered.erase(std::remove(offered.begin(), offered.end(), ""), offered.end());
    return offered;
}

TEST(ShellCompletion, BashCompletesOptionsAndTheirValues) {
    TempDir dir;
    // Both names begin with "o", so only the kind of entry can tell them apart.
    ASSERT_EQ(mkdir((dir / "outdir").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir / "one.pdf", "%PDF"));
    const struct {
        std::vector<std::string> words;
        // The match is exact and Complete sorts, so list these in sorted order; a new option
        // starting with "--t" changes its row.
        std::vector<std::string> offered;
        const char* reason;
    } rows[] = {
        {{"folinex-export", "--min"}, {"--min-size"}, "a partial long option"},
        {{"folinex-export", "--t"}, {"--tar", "--timeout", "--title"}, "several options"},
        {{"folinex-export", "-o", "o"}, {"outdir"}, "a folder for -o, not the file"},
        {{"folinex-export", "--tar", "o"}, {"one.pdf", "outdir"}, "a file for --tar"},
        {{"folinex-export", "--pages", ""}, {}, "nothing to offer for page ranges"},
        {{"folinex-export", "--png", "o"}, {"one.pdf", "outdir"}, "inputs after an option"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Complete(row.words, dir.path()), row.offered) << row.reason;
    // Every option of the table is offered.
    const std::vector<std::string> all = Complete({"folinex-export", "-"}, dir.path());
    for (const ToolOption& option : ToolOptionTable())
        EXPECT_NE(std::find(all.begin(), all.end(), option.name), all.end()) << option.name;
}

TEST(ShellCompletion, ZshNamesEveryOption) {
    const std::string zsh = ZshCompletion(ToolOptionTable());
    // rfind from position 0 matches only at the start, where zsh's compinit looks for the #compdef
    // tag.
    EXPECT_EQ(zsh.rfind("#compdef folinex-export\n", 0), 0u);
    for (const ToolOption& option : ToolOptionTable()) {
        if (std::string(option.name) != "--") {
            // With a letter the braces stay outside the quotes so that zsh expands them into two
            // specs, as in {--output,-o}'[; without one the name is quoted whole, as in '--name[.
            const std::string argument =
                option.letter ? "{" + std::string(option.name) + ",-" + option.letter + "}'["
                              : "'" + std::string(option.name) + "[";
            EXPECT_NE(zsh.find(argument), std::string::npos) << option.name;
        }
    }
    // "-/" limits _files to folders.
    EXPECT_NE(zsh.find("{--output,-o}'[the output folder]:FOLDER:_files -/'"), std::string::npos)
        << zsh;
}

} // namespace
