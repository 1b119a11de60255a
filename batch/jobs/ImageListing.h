#pragma once
// The --list lines: one per image the export would write, in export order.
#include "ExportOutcome.h"

#include <string>
#include <vector>

// The columns of one image of the document input: page, number, file, kind, width, height,
// colour space, bits per component, filters, stored size, inline, stencil mask, annotation,
// repeat, input. "-" stands for none (no colour space, no filter, size unknown); inline to repeat
// are "yes" or "no". Fields are raw; the lines below escape them.
std::vector<std::string> ListingFields(const ImageRecord& image, const std::string& input);
// The header names of those columns.
const std::vector<std::string>& ListingHeader();

// The fields of each image joined by tabs, one line each (for scripts: no header). Each field
// goes through pdfobjects::EscapeControls ("\\", "\t", "\n", "\r", "\xHH"), so a file name
// never breaks a line or its columns, and the escapes can be undone exactly.
std::string ListingTabSeparated(const std::vector<ImageRecord>& images, const std::string& input);
// The header and the images in columns aligned with spaces (for a terminal), escaped alike.
std::string ListingTable(const std::vector<ImageRecord>& images, const std::string& input);
// The starting widths of a table that is written line by line over a run whose output roots are
// roots: each column as wide as its header and as the values it usually holds (the file column as
// the longest root's ROOT-NNN.ext), so that the header written first stands over its values.
std::vector<size_t> ListingWidths(const std::vector<std::string>& roots);
// One line of such a table: fields (the header, or an image's ListingFields) padded to widths,
// which grow to hold them; a table written line by line keeps its columns while no field is
// longer than those before it.
std::string ListingTableLine(const std::vector<std::string>& fields, std::vector<size_t>& widths);
