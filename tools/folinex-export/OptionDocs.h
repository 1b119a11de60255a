#pragma once
// The option documentation made from the command line's option table: the CLI guide's option
// list (Markdown) and the item heads of the man page's OPTIONS section (man(7)). Pure: the
// caller reads and writes the files.
#include <string>
#include <vector>

// docs/cli-options.md: every option of ToolOptionTable() under its --help heading, with its help
// text as a sentence. Same table, same bytes.
std::string OptionListMarkdown();

// page (a man(7) source) with its OPTIONS section made from the table: one ".SS" per heading,
// and for each option ".TP", its names and value, and its help text as a sentence. What the page
// says about an option past that first paragraph (from its first ".IP" up to the next item) is
// kept, as is everything outside the section's headings and items. Nothing is lost: an item's
// former first paragraph that differs from the table's is kept as a paragraph of its own, and
// each such change, each item added and each item of an option the table lacks (dropped) is
// described by a line appended to notes. A page without ".SH OPTIONS" is returned as it is.
std::string SyncManPageOptions(const std::string& page, std::vector<std::string>& notes);
