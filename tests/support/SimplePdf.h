#pragma once
// The plainest exportable fixture: one small image per page.
#include <string>

// Writes a PDF of pageCount pages to path, page n drawing one 1x1 grey image of byte n (exported
// as NAME-NNN.ppm). A failed write fails the running test.
void WritePdf(const std::string& path, int pageCount = 1);
