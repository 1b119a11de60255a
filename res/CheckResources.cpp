// Build-time check of the resource script: reads it as the dialogs will at run time, with its
// #include files and images taken from the script's own folder, and fails the build on a syntax
// error, an unknown name (a missing id), a bad number, an unknown control kind, a menu or bitmap
// that a dialog names but the script does not define, or an image file that is missing.
// Usage: folinex-check-resources SCRIPT
#include "ResourceScript.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
bool ReadFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRIPT\n", argv[0]);
        return 2;
    }
    std::string path = argv[1];
    std::string folder = path.substr(0, path.rfind('/') + 1);
    std::string text, error;
    if (!ReadFile(path, &text)) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return 1;
    }
    CResourceScript script;
    auto fromFolder = [&folder](const std::string& name, std::string* included) {
        return ReadFile(folder + name, included);
    };
    if (!script.Parse(text, &error, fromFolder) || !script.CheckReferences(&error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    for (const CString& image : script.ImageFiles()) {
        std::string content;
        if (!ReadFile(folder + image.str(), &content)) {
            std::fprintf(stderr, "%s: image file '%s' is missing\n", path.c_str(),
                         image.GetString());
            return 1;
        }
    }
    return 0;
}
