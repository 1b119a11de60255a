// folinex-option-docs MAN_PAGE MARKDOWN: rewrites the man page's OPTIONS section and the CLI
// guide's option list from the option table (scripts/update-option-docs.sh runs it). Built with
// the tool, never installed.
#include "OptionDocs.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

bool ReadFile(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return static_cast<bool>(file);
}

// Writes beside path, then renames over it, so a failed write leaves the old file.
bool WriteFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: folinex-option-docs MAN_PAGE MARKDOWN\n";
        return 2;
    }
    std::string page;
    if (!ReadFile(argv[1], page)) {
        std::cerr << "folinex-option-docs: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::string> notes;
    const std::string synced = SyncManPageOptions(page, notes);
    for (const std::string& note : notes)
        std::cerr << argv[1] << ": " << note << "\n";
    if ((synced != page && !WriteFile(argv[1], synced)) ||
        !WriteFile(argv[2], OptionListMarkdown())) {
        std::cerr << "folinex-option-docs: cannot write the files\n";
        return 1;
    }
    return 0;
}
