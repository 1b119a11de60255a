#pragma once
// The JBIG2 fixtures kept as files (tests/export/fixtures/jbig2): their image data, its segments,
// and a coarse sketch of a bilevel bitmap to compare pictures by.
#include <string>
#include <vector>

// Names of the fixture files.
extern const char kJbig2Halftone[];   // a halftone region the engine cannot decode
extern const char kJbig2TopRight[];   // a text region the engine cannot decode
extern const char kJbig2Refinement[]; // a refinement region only the engine decodes

// Path of the fixture file name.
std::string Jbig2FixturePath(const std::string& name);
// The data of the fixture's JBIG2 image stream (an embedded JBIG2 stream). Throws when the file
// cannot be read or holds no such stream.
std::string Jbig2FixtureData(const std::string& name);
// The segments of an embedded JBIG2 stream (header and data each), in order; parsing stops at
// the first segment that does not fit in data.
std::vector<std::string> Jbig2Segments(const std::string& data);

// One character per 16 x 16 block of a bilevel bitmap (rows of (width + 7) / 8 bytes, most
// significant bit first, 1 = black): '#' at least half black, '+' some black, '.' none.
std::vector<std::string> SketchBilevel(const std::string& rows, int width, int height);
// The same for a binary PBM file's bytes; empty when they are not one.
std::vector<std::string> SketchPbm(const std::string& pbm);
// The sketch of the picture every fixture holds, a face.
const std::vector<std::string>& FaceSketch();
