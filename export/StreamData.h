#pragma once
// Reading a stream's bytes whole, and finding the JBIG2Globals of a JBIG2 stream, for the
// checks made before the engine decodes a stream. Engine-facing; any thread owning the stream.
#include <Object.h>
#include <Stream.h>

#include <cstdint>
#include <vector>

// str's data from its start, up to maxBytes; false when it holds more (out then holds the first
// maxBytes). str is reset before and closed after.
bool ReadStreamData(Stream* str, int64_t maxBytes, std::vector<unsigned char>& out);

// The JBIG2Globals stream of str's JBIG2 filter (the last one named), in its decode parameters as
// pdfobjects::ReadFilterChain pairs them. Null when there is none.
Object Jbig2GlobalsOf(Stream* str);
