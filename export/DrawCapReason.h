#pragma once
// The reason a page is recorded with when the draws of an image object on it were capped
// (ExportLimits::maxDrawsPerObject): the page is drawn to its end, its later draws of that object
// not written.
#include <string>

// "Page P: image object N is drawn more than M times: its later draws are capped, not written".
std::string DrawCapReason(int page, int number, int maxDraws);
// True when a failed page's reason is DrawCapReason's alone (for one or more objects, joined by
// "; "): such a page is drawn alike whether or not its document was cut into shares.
bool IsDrawCapReason(const std::string& reason);
