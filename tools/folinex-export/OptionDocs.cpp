#include "OptionDocs.h"

#include "ToolCommandLine.h"

#include <cctype>
#include <cstring>
#include <map>

namespace {

// The comment line between an item's heading and the text this code made from the table; an
// item without it was written by hand, so its first paragraph is kept.
const char kTableMark[] = ".\\\" (from the option table)";

// man(7) source lines are wrapped to this many columns, for a readable diff.
constexpr size_t kRoffWidth = 96;

// The help text as a sentence: a capital first letter and a closing full stop.
std::string Sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A request line (".XX" or ".XX args") with one of the given names.
bool IsRequest(const std::string& line, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const size_t length = std::strlen(name);
        if (line.compare(0, length, name) == 0 && (line.size() == length || line[length] == ' '))
            return true;
    }
    return false;
}

// Text for man(7): backslash as \e, every dash as \- (an option, a file name: no line breaks
// after it, and it copies as typed); WrapRoff adds \& before a line that would start with a
// control character.
std::string RoffText(const std::string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// Breaks roff text into lines of at most kRoffWidth columns at spaces (a longer word stays whole).
std::vector<std::string> WrapRoff(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > kRoffWidth) {
            lines.push_back(line);
            line.clear();
        }
        if (!word.empty())
            line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty())
        lines.push_back(line);
    for (std::string& wrapped : lines)
        if (wrapped[0] == '.' || wrapped[0] == '\'')
            wrapped = "\\&" + wrapped;
    return lines;
}

std::string RoffName(const std::string& name) {
    std::string out;
    for (char c : name)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// The item's heading line, e.g. .BR \-o ", " \-\-output " \fIFOLDER\fP".
std::string ManHeading(const ToolOption& option) {
    const std::string name = RoffName(option.name);
    if (option.letter) {
        std::string line = ".BR " + RoffName(std::string("-") + option.letter) + " \", \" " + name;
        if (option.value)
            line += std::string(" \" \\fI") + option.value + "\\fP\"";
        return line;
    }
    if (option.value)
        return ".BI " + name + " \" " + option.value + "\"";
    return ".B " + name;
}

// The long option an item heading names: its first "--word" once man's "\-" is read as "-".
std::string HeadingOption(const std::string& heading) {
    std::string text;
    for (size_t k = 0; k < heading.size(); ++k) {
        if (heading.compare(k, 2, "\\-") == 0)
            ++k;
        text += heading[k];
    }
    const size_t dashes = text.find("--");
    if (dashes == std::string::npos)
        return "";
    size_t end = dashes + 2;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
        ++end;
    return text.substr(dashes, end - dashes);
}

std::string MarkdownText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr("\\`*_[]|", c))
            out += '\\';
        if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

struct ManItem {
    std::vector<std::string> summary; // the first paragraph
    std::vector<std::string> details; // from the first paragraph request on
    bool bFromTable = false;          // the first paragraph was made from the table
};

} // namespace

std::string OptionListMarkdown() {
    std::string out =
        "<!-- Made from the option table of tools/folinex-export/ToolCommandLine.cpp by\n"
        "     scripts/update-option-docs.sh: change the table, then run the script. -->\n"
        "# folinex-export options\n\n"
        "Every option of `folinex-export`, under the headings of `folinex-export --help`.\n"
        "An option's value is the next argument or follows an equals sign (`--pages=1-3`);\n"
        "a short option's value may also follow its letter (`-j4`). The [CLI guide](cli.md)\n"
        "and `man folinex-export` say more about each.\n";
    const char* section = nullptr;
    for (const ToolOption& option : ToolOptionTable()) {
        if (!section || std::strcmp(section, option.section) != 0) {
            section = option.section;
            out +=
                std::string("\n## ") + section + "\n\n| option | what it does |\n| --- | --- |\n";
        }
        const std::string value = option.value ? std::string(" ") + option.value : "";
        std::string names;
        if (option.letter)
            names += std::string("`-") + option.letter + value + "`, ";
        names += std::string("`") + option.name + value + "`";
        out += "| " + names + " | " + MarkdownText(Sentence(option.help)) + " |\n";
    }
    return out;
}

std::string SyncManPageOptions(const std::string& page, std::vector<std::string>& notes) {
    const std::vector<std::string> lines = SplitLines(page);
    size_t begin = 0;
    while (begin < lines.size() && lines[begin] != ".SH OPTIONS")
        ++begin;
    if (begin == lines.size())
        return page;
    size_t end = begin + 1;
    while (end < lines.size() && !IsRequest(lines[end], {".SH"}))
        ++end;
    // The section's own introduction, up to its first heading or item.
    size_t first = begin + 1;
    while (first < end && !IsRequest(lines[first], {".SS", ".TP"}))
        ++first;

    std::map<std::string, ManItem> items;                   // by long option name
    std::map<std::string, std::vector<std::string>> intros; // a heading's text before its items
    std::vector<std::string> order;                         // the option names as the page had them
    std::string heading;
    for (size_t k = first; k < end;) {
        if (IsRequest(lines[k], {".SS"})) {
            heading = lines[k].size() > 4 ? lines[k].substr(4) : "";
            for (++k; k < end && !IsRequest(lines[k], {".SS", ".TP"}); ++k)
                intros[heading].push_back(lines[k]);
            continue;
        }
        // An item: .TP, its heading line, the first paragraph, then the rest up to the next item.
        const std::string name = k + 1 < end ? HeadingOption(lines[k + 1]) : "";
        k += 2;
        ManItem item;
        item.bFromTable = k < end && lines[k] == kTableMark;
        if (item.bFromTable)
            ++k;
        for (; k < end &&
               !IsRequest(lines[k], {".IP", ".PP", ".P", ".LP", ".RS", ".EX", ".nf", ".TP", ".SS"});
             ++k)
            item.summary.push_back(lines[k]);
        for (; k < end && !IsRequest(lines[k], {".TP", ".SS"}); ++k)
            item.details.push_back(lines[k]);
        if (name.empty() || items.count(name)) {
            notes.push_back("dropped an item that names " +
                            (name.empty() ? "no option" : name + " again"));
            continue;
        }
        items[name] = item;
        order.push_back(name);
    }

    std::vector<std::string> out(lines.begin(), lines.begin() + first);
    const char* section = nullptr;
    for (const ToolOption& option : ToolOptionTable()) {
        if (!section || std::strcmp(section, option.section) != 0) {
            section = option.section;
            out.push_back(std::string(".SS ") + section);
            const auto intro = intros.find(section);
            if (intro != intros.end()) {
                out.insert(out.end(), intro->second.begin(), intro->second.end());
                intros.erase(intro);
            }
        }
        out.push_back(".TP");
        out.push_back(ManHeading(option));
        out.push_back(kTableMark);
        const std::vector<std::string> summary = WrapRoff(RoffText(Sentence(option.help)));
        out.insert(out.end(), summary.begin(), summary.end());
        const auto found = items.find(option.name);
        if (found == items.end()) {
            notes.push_back(std::string("added an item for ") + option.name);
            continue;
        }
        const ManItem& item = found->second;
        if (!item.bFromTable && !item.summary.empty() && item.summary != summary) {
            notes.push_back(std::string(option.name) +
                            ": the page's former first paragraph is kept after the table's text; "
                            "merge the two");
            out.push_back(".IP");
            out.insert(out.end(), item.summary.begin(), item.summary.end());
        }
        out.insert(out.end(), item.details.begin(), item.details.end());
        items.erase(found);
    }
    for (const std::string& name : order)
        if (items.count(name))
            notes.push_back("dropped the item of " + name +
                            ", which the option table does not have");
    for (const auto& intro : intros)
        if (!intro.second.empty())
            notes.push_back("dropped the text under the heading \"" + intro.first +
                            "\", which the option table does not have");
    out.insert(out.end(), lines.begin() + end, lines.end());

    std::string text;
    for (const std::string& line : out)
        text += line + '\n';
    if (!page.empty() && page.back() != '\n')
        text.pop_back();
    return text;
}
