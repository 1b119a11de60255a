#pragma once
// Page selections of the command line ("1-3,7,10-") as the export's page ranges.
#include "ExportOptions.h"

#include <string>
#include <vector>

// Parses text: comma-separated items "N", "N-M" (N <= M) or "N-" (N to the last page), pages
// counted from 1, no blanks. ranges gets them in document order, overlapping and adjacent items
// merged, so each page is drawn once. False, with error set to one line, on bad syntax; whether
// the pages exist is the document's matter.
bool ParsePageRanges(const std::string& text, std::vector<PageRange>& ranges, std::string& error);
