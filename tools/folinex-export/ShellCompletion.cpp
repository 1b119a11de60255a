/*
 * Builds the completion scripts as text from the option table handed in, keeping no state between
 * calls. The name of an option's value sorts it into a kind, and the kind decides what the shell
 * offers after the option: folders, files or nothing. The bash script looks at the previous word
 * in a case statement; the zsh script gives _arguments one specification per option.
 */
#include "ShellCompletion.h"

#include <cstring>

namespace {

// What an option's value is, by the name --help gives it.
enum class ValueKind { None, Folder, File, Other };

// Goes by the exact value name in the table, so a new option that takes a path under another name
// falls to Other and gets no file names until it is added here.
ValueKind KindOf(const ToolOption& option) {
    if (!option.value)
        return ValueKind::None;
    const std::string value = option.value;
    if (value == "FOLDER")
        return ValueKind::Folder;
    if (value == "FILE" || value == "REPORT" || value == "OUTPUT_ROOT")
        return ValueKind::File;
    return ValueKind::Other;
}

// The forms of option as typed: "--name" and "-x" when it has a letter.
std::string Forms(const ToolOption& option, const char* separator) {
    std::string forms = option.name;
    if (option.letter)
        forms += std::string(separator) + "-" + option.letter;
    return forms;
}

// help's first clause, for zsh's description, with the characters its syntax uses left out.
std::string Description(const char* help) {
    // Cuts at the first semicolon, parenthesis or colon, then trims the spaces this leaves: "do it
    // (now)" becomes "do it".
    std::string text = help;
    const size_t end = text.find_first_of(";(:");
    if (end != std::string::npos)
        text.resize(end);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::string safe;
    for (const char c : text)
        if (!std::strchr("[]:'\\\"`$", c))
            safe += c;
    return safe;
}

} // namespace

std::string BashCompletion(const std::vector<ToolOption>& options) {
    std::string all;
    std::string folders, files, others;
    for (const ToolOption& option : options) {
        // The separator depends on the use: "--output -o" in the word list, "--output|-o" as a
        // case pattern.
        all += (all.empty() ? "" : " ") + Forms(option, " ");
        // An option without a value also lands on others here; the test below keeps it out of the
        // list.
        std::string& list = KindOf(option) == ValueKind::Folder ? folders
                            : KindOf(option) == ValueKind::File ? files
                                                                : others;
        if (KindOf(option) != ValueKind::None)
            list += (list.empty() ? "" : "|") + Forms(option, "|");
    }
    std::string script =
        "# bash completion for folinex-export (made from its option table at build time)\n"
        "_folinex_export() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    case $prev in\n";
    // An arm is written only when it has options, since a case arm without a pattern is a syntax
    // error in bash.
    if (!folders.empty())
        script +=
            "    " + folders + ")\n        COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    if (!files.empty())
        script += "    " + files + ")\n        COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    if (!others.empty())
        script += "    " + others + ")\n        COMPREPLY=(); return ;;\n";
    script += "    esac\n"
              "    if [[ $cur == -* ]]; then\n"
              "        COMPREPLY=($(compgen -W \"" +
              all +
              "\" -- \"$cur\"))\n"
              "        return\n"
              "    fi\n"
              "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
              "}\n"
              "complete -o filenames -F _folinex_export folinex-export\n";
    return script;
}

std::string ZshCompletion(const std::vector<ToolOption>& options) {
    std::string script = "#compdef folinex-export\n"
                         "# zsh completion for folinex-export (made from its option table at build "
                         "time)\n"
                         "_arguments -s \\\n";
    for (const ToolOption& option : options) {
        // The end-of-options mark is not an option with a description, so it gets no
        // specification; the bash word list does offer it.
        if (std::strcmp(option.name, "--") == 0)
            continue;
        std::string action;
        // The action follows as :NAME:ACTION. "_files -/" offers folders only, and a single space
        // makes zsh show the name without offering matches.
        switch (KindOf(option)) {
        case ValueKind::None:
            break;
        case ValueKind::Folder:
            action = std::string(":") + option.value + ":_files -/";
            break;
        case ValueKind::File:
            action = std::string(":") + option.value + ":_files";
            break;
        case ValueKind::Other:
            action = std::string(":") + option.value + ": ";
            break;
        }
        const std::string argument = "[" + Description(option.help) + "]" + action;
        // Gives '(--output -o)'{--output,-o}'[...]'. The braces stand outside the quotes so that
        // zsh expands them to one specification per form, and the list in parentheses stops either
        // form from being offered once one is there.
        if (option.letter)
            script += "  '(" + std::string(option.name) + " -" + option.letter + ")'{" +
                      option.name + ",-" + option.letter + "}'" + argument + "' \\\n";
        else
            script += "  '" + std::string(option.name) + argument + "' \\\n";
    }
    // Each line before this ends in a backslash, so this last argument must close the command.
    return script + "  '*:PDF file or folder:_files'\n";
}
