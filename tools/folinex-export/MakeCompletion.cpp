// Writes folinex-export's shell completion, made from its option table: "bash FILE" or "zsh
// FILE". Run at build time.
#include "ShellCompletion.h"
#include "ToolCommandLine.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "bash") != 0 && std::strcmp(argv[1], "zsh") != 0)) {
        std::fprintf(stderr, "usage: %s bash|zsh FILE\n", argv[0]);
        return 2;
    }
    const std::string script = std::strcmp(argv[1], "bash") == 0 ? BashCompletion(ToolOptionTable())
                                                                 : ZshCompletion(ToolOptionTable());
    FILE* file = std::fopen(argv[2], "wb");
    if (!file)
        return 1;
    const bool bWritten = std::fwrite(script.data(), 1, script.size(), file) == script.size();
    return std::fclose(file) == 0 && bWritten ? 0 : 1;
}
