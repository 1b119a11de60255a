#pragma once
// The profile (INI) file calls: one key of one section, read or written through the file itself.
// Section and key names compare without regard to letter case (current locale); spaces around
// names and values are trimmed when reading. Lines may end in "\n" or "\r\n"; a UTF-8 byte-order
// mark at the start is skipped (and kept when the file is rewritten). Only a regular file is read
// or written: a FIFO, device or folder of that name reads as missing and is never waited on.
#include "WinTypes.h"

// Copies the value of key in section of file into buffer (at most size - 1 bytes, always
// NUL-terminated when size > 0) and returns the number of bytes copied. A missing file, section
// or key, or an unreadable file, gives defaultValue (null counts as ""). No GUI, any thread.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR file);

// Stores key=value in section of file, creating the file and the section as needed; an existing
// key's line is replaced in place and every other line survives. A value is cut at its first line
// break so it stays one line; a null value removes the key. The file is replaced atomically (temp
// file in the same folder, flushed, renamed), so on any failure (a file the user may not write or
// without any write bit, a read-only folder, a full disk) the old file stays as it was and the
// result is FALSE. Null section or key, and names that could not be read back, give FALSE.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
