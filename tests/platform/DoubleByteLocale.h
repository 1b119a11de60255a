#pragma once
// Puts the process into a Shift_JIS locale for tests of the double-byte rules (a trailing byte
// such as 0x5C or 0x41 is not a character of its own). When the system has no such locale, one is
// generated once with localedef into the build folder and used through LOCPATH.
#include <string>

// Switches LC_ALL to Shift_JIS; returns an empty string on success, else why it could not.
std::string UseShiftJisLocale();
// Back to the "C" locale the test process starts in.
void RestoreCLocale();
