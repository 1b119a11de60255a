#pragma once
// The plainest exportable fixture: one small image per page; and a page that takes hours to draw.
#include <string>

// Writes a PDF of pageCount pages to path, page n drawing one 1x1 grey image of byte n (exported
// as NAME-NNN.ppm). A failed write fails the running test.
void WritePdf(const std::string& path, int pageCount = 1);

// Writes a one-page PDF to path that draws image A (NAME-000.ppm), then a form levels deep whose
// every level draws the one below ten times (10^levels forms, each with Flate contents), then
// image B (NAME-001.ppm). Nine levels keep the engine drawing for hours: a stop must act inside.
void WriteNestedFormsPdf(const std::string& path, int levels);
