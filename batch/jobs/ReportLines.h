#pragma once
// Reading a --json report file line by line, for --resume and --merge.
#include <cstdint>
#include <functional>
#include <string>

// Calls each(line, offset) for every line of the file open on fd, from its current offset, with
// the line without its line feed and the file offset of its first byte. fd is borrowed: it is
// read through a duplicate, closed before the return, so pread on fd keeps working. Returns 0
// when all was read, the errno value when no duplicate could be made, EIO when a read failed.
int ForEachReportLine(int fd,
                      const std::function<void(const std::string& line, int64_t offset)>& each);

// Reads the length bytes at offset of the file open on fd (borrowed, its offset untouched) into
// line: a line ForEachReportLine gave. False when the file ends or a read fails before.
bool ReadReportLine(int fd, int64_t offset, size_t length, std::string& line);
