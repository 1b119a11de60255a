// A stand-alone program around the settings store, so tests can run it from another current
// directory: "write KEY VALUE" stores a value (exit 0 on success), "read KEY" prints one.
#include "SettingsStore.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
        return WriteSetting(argv[2], argv[3]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        std::printf("%s", ReadSetting(argv[2]).GetString());
        return 0;
    }
    return 2;
}
