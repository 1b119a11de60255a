// Writes the bomb documents of bench/bombs.sh into a folder (the same bytes on every run), each
// small on disk and costly only in what the engine would make of it:
//   icc-profile.pdf      one 2 x 2 image whose ICC profile decodes to 3 GB
//   freetext.pdf         a FreeText annotation without appearance, 6000 bytes of text
//   font-program.pdf     a Type 1 font program decoding to 3 GB, one 2 x 2 image
//   tounicode.pdf        a ToUnicode CMap decoding to 3 GB, one 2 x 2 image
//   form-fan-out.pdf     forms each drawing the next 4 times, 15 deep, around one 2 x 2 image
//   field-tree.pdf       an interactive form's field tree 25 levels deep, each listing its child
//                        twice
//   object-number.pdf    36 bytes naming object 33,000,000
// Usage: folinex-bench-bomb-gen FOLDER
#include "BombFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
bool Write(const std::string& folder, const char* name, const std::string& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out.flush())
        return true;
    std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    const uint64_t threeGB = uint64_t(3) << 30;
    return Write(folder, "icc-profile.pdf", bombs::OversizedIccProfile(threeGB)) &&
                   Write(folder, "freetext.pdf", bombs::FreeTextWithoutAppearance(6000)) &&
                   Write(folder, "font-program.pdf", bombs::OversizedFontProgram(threeGB)) &&
                   Write(folder, "tounicode.pdf", bombs::OversizedToUnicode(threeGB)) &&
                   Write(folder, "form-fan-out.pdf", bombs::FormFanOut(4, 15)) &&
                   Write(folder, "field-tree.pdf", bombs::FieldTreeFanOut(25)) &&
                   Write(folder, "object-number.pdf", bombs::HugeObjectNumber(33000000))
               ? 0
               : 1;
}
