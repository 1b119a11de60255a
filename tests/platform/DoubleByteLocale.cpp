#include "DoubleByteLocale.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
constexpr const char* kLocaleName = "ja_JP.SJIS";

bool IsDoubleByte() {
    // 0x95 0x5C is one character in Shift_JIS; its second byte is the code of the backslash.
    std::mbstate_t state{};
    return MB_CUR_MAX == 2 && std::mbrlen("\x95\x5c", 2, &state) == 2;
}

// Runs localedef (no shell) to build the locale into target; true when its files are there.
// localedef exits with 1 for the warning that Shift_JIS is not ASCII-compatible, hence -c.
bool Generate(const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    std::string temp = target + ".tmp" + std::to_string(getpid());
    std::string out = temp + "/" + kLocaleName;
    fs::create_directories(temp, ec);
    const char* argv[] = {"localedef", "-c",        "-i",        "ja_JP",
                          "-f",        "SHIFT_JIS", out.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    bool made = fs::exists(out + "/LC_CTYPE", ec);
    // Another test process may have finished first; either copy will do.
    if (made)
        fs::rename(temp, target, ec);
    fs::remove_all(temp, ec);
    return fs::exists(target + "/" + kLocaleName + "/LC_CTYPE", ec);
}
} // namespace

std::string UseShiftJisLocale() {
    if (std::setlocale(LC_ALL, kLocaleName) && IsDoubleByte())
        return std::string();
    std::string folder = FOLINEX_TEST_LOCALE_DIR;
    std::error_code ec;
    if (!std::filesystem::exists(folder + "/" + kLocaleName + "/LC_CTYPE", ec) && !Generate(folder))
        return "localedef could not build ja_JP.SJIS (is the locales package with "
               "/usr/share/i18n installed?); the double-byte rules are not tested here";
    setenv("LOCPATH", folder.c_str(), 1);
    if (!std::setlocale(LC_ALL, kLocaleName) || !IsDoubleByte()) {
        RestoreCLocale();
        return "the generated ja_JP.SJIS locale did not load; the double-byte rules are not tested";
    }
    return std::string();
}

void RestoreCLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}
