#include "Shell.h"

#include "CDesktopServices.h"

#include <cstring>
#include <string>
#include <vector>

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
    if (!file || !*file)
        return reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
    if (verb && std::strcmp(verb, "open") != 0)
        return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    std::string target = file;
    // xdg-open has no "--"; a leading "./" keeps a name like "-x" from being read as an option.
    if (target[0] == '-')
        target = "./" + target;
    std::vector<std::string> argv{"xdg-open", target};
    CDesktopServices* services = GetDesktopServices();
    bool started = services ? services->Launch(argv) : CDesktopServices::SystemLaunch(argv);
    return reinterpret_cast<HINSTANCE>(started ? 42 : SE_ERR_NOASSOC);
}
