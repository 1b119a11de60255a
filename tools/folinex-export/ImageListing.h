#pragma once
// The --list lines: one per image the export would write, in export order.
#include "ExportOutcome.h"

#include <string>
#include <vector>

// The columns of one image: page, number, file, kind, width, height, colour space, bits per
// component, filters, stored size, inline, stencil mask, annotation. "-" stands for none
// (no colour space, no filter, size unknown); the last three are "yes" or "no".
std::vector<std::string> ListingFields(const ImageRecord& image);
// The header names of those columns.
const std::vector<std::string>& ListingHeader();

// The fields of each image joined by tabs, one line each (for scripts: no header). A tab or line
// end inside a field (a file name) becomes a space, so every line keeps its columns.
std::string ListingTabSeparated(const std::vector<ImageRecord>& images);
// The header and the images in columns aligned with spaces (for a terminal).
std::string ListingTable(const std::vector<ImageRecord>& images);
// One line of such a table: fields (the header, or an image's ListingFields) padded to widths,
// which grow to hold them; a table written line by line keeps its columns while no field is
// longer than those before it.
std::string ListingTableLine(const std::vector<std::string>& fields, std::vector<size_t>& widths);
