#pragma once
// Image file names made from a pattern (--name): {title} the document's title (the last part of
// its output root), {page} its page (0 for a rescued image), {n} its running number (at least
// three digits), {obj} its object number (0 for an inline image); then ".ext". Pure.
#include "ExportOutcome.h"

#include <string>

// The default pattern: ROOT-NNN.
constexpr const char* kDefaultNamePattern = "{title}-{n}";

// The file of an image: root's folder, then pattern filled in for root's last component; an
// empty pattern is the default (ImageFileName).
std::string ImageName(const std::string& root, const std::string& pattern, int page, int number,
                      int object, ImageKind kind);

// True when pattern names files inside their folder and apart from each other: known fields only,
// {title} and {n} present, no '/', no "..", no control character, and between two fields a text
// holding something other than digits (so that no two values run together). Otherwise why says
// what is wrong.
bool IsGoodNamePattern(const std::string& pattern, std::string& why);

// Whether name is a file pattern would name for title (any page, number and object, an extension
// the export writes).
bool IsNameOfPattern(const std::string& name, const std::string& pattern, const std::string& title);
