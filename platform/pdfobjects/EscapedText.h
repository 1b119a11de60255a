#pragma once
// Text made safe for one line of output: names and engine messages are bytes from outside, and
// a raw line end or terminal control in them could forge or hide a line. Pure; any thread.
#include <string>

namespace pdfobjects {

// text with "\" as "\\", tab as "\t", line feed as "\n", carriage return as "\r", and every other
// control character (bytes 0x00-0x1F and 0x7F, and U+0080-U+009F in UTF-8, C2 80-9F) as "\xHH"
// per byte; all other bytes, invalid UTF-8 included, unchanged.
std::string EscapeControls(const std::string& text);

} // namespace pdfobjects
