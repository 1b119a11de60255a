#pragma once
// Small documents whose cost lies in what the engine would do with them, not in their size: the
// tests build them with small scales, the bench with the scales of real attacks.
#include <cstdint>
#include <string>

namespace bombs {

// Flate data of count zero bytes, deflated a block at a time (the zeros are never held whole).
std::string DeflatedZeros(uint64_t count);

// One 2 x 2 RGB image whose /ICCBased profile stream decodes to profileBytes zero bytes, with
// /Alternate /DeviceRGB.
std::string OversizedIccProfile(uint64_t profileBytes);
// A FreeText annotation with no appearance stream and textBytes of text, and no image.
std::string FreeTextWithoutAppearance(int textBytes);
// One 2 x 2 image and text in a Type 1 font whose font program decodes to fontBytes zero bytes.
std::string OversizedFontProgram(uint64_t fontBytes);
// One 2 x 2 image and text in a font whose ToUnicode CMap decodes to cmapBytes zero bytes.
std::string OversizedToUnicode(uint64_t cmapBytes);
// Forms each drawing the next fanOut times, depth deep, the last one drawing one 2 x 2 image
// (a path when bImage is false). bMarkRuns: each form's content begins with an unknown operator,
// so that the engine reports every run of a form as one error.
std::string FormFanOut(int fanOut, int depth, bool bImage = true, bool bMarkRuns = false);
// The same with tiling patterns: each one's cell fills with the next fanOut times.
std::string PatternFanOut(int fanOut, int depth, bool bMarkRuns = false);
// An interactive form whose field tree is depth levels deep, each field listing its one child
// twice (2^depth paths), and one 2 x 2 image on the page.
std::string FieldTreeFanOut(int depth);
// A file of 36 bytes: a header and one object numbered objectNumber.
std::string HugeObjectNumber(int objectNumber);

} // namespace bombs
