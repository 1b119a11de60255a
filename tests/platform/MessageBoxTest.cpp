/*
 * Checks that MessageBoxA and GetActiveWindow take their answers from whichever desktop services
 * are in place at the time of the call. Constructing a CDesktopStandIn puts it in place and
 * destroying it puts back what it replaced, so the scopes and the optional below decide who
 * answers. A handler left unset passes the call down to the replaced services. With no services at
 * all, a box becomes one line on stderr with a fixed answer and there is no active window.
 */
#include "MessageBox.h"

#include "CDesktopStandIn.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {
struct Shown {
    HWND owner;
    std::string text, caption;
    UINT type;
};
} // namespace

TEST(MessageBox, GoesThroughTheServicesInPlace) {
    std::vector<Shown> shown;
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(GetDesktopServices(), nullptr);
    std::optional<CDesktopStandIn> desktop(std::in_place);
    // The texts go straight into std::string, which cannot be built from null, so this relies on
    // MessageBoxA turning null into "" before it calls the handler.
    desktop->messageBox = [&](HWND o, LPCSTR t, LPCSTR c, UINT type) {
        shown.push_back({o, t, c, type});
        return IDYES;
    };
    EXPECT_EQ(MessageBoxA(owner, "Proceed?", "Information", MB_YESNO | MB_ICONINFORMATION), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDYES) << "null texts are empty";
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_EQ(shown[0].text, "Proceed?");
    EXPECT_EQ(shown[0].caption, "Information");
    // MB_YESNO (0x04) and MB_ICONINFORMATION (0x40) arrive together, with no bit dropped or added.
    EXPECT_EQ(shown[0].type, 0x44u);
    EXPECT_EQ(shown[1].text, "");

    // A stand-in over it takes the boxes while it lives, and its end puts the first one back.
    {
        CDesktopStandIn over;
        over.messageBox = [](HWND, LPCSTR, LPCSTR, UINT) { return IDCANCEL; };
        EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Information", MB_OKCANCEL), IDCANCEL);
    }
    EXPECT_EQ(GetDesktopServices(), &*desktop);
    EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Information", MB_OKCANCEL), IDYES);
    // Two boxes from before plus the one just answered IDYES. The box that over cancelled must not
    // have been recorded here as well.
    EXPECT_EQ(shown.size(), 3u);
    desktop.reset();
    EXPECT_EQ(GetDesktopServices(), nullptr) << "gives back what it replaced";
}

// What a stand-in is not told goes on to the services it replaced.
TEST(MessageBox, UntoldAnswersGoToTheReplacedServices) {
    // Order matters: above is built last and destroyed first, so each one gives back exactly what
    // it found.
    CDesktopStandIn below;
    below.messageBox = [](HWND, LPCSTR, LPCSTR, UINT) { return IDNO; };
    CDesktopStandIn above;
    HWND window = reinterpret_cast<HWND>(0x77);
    above.activeWindow = [window] { return window; };
    EXPECT_EQ(MessageBoxA(nullptr, "Proceed?", "Information", MB_YESNO), IDNO) << "from below";
    EXPECT_EQ(GetActiveWindow(), window) << "from above";
}

TEST(MessageBox, WithoutHandlerWritesToStderr) {
    struct Row {
        UINT type;
        int result;
        const char* reason;
    } rows[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK, "plain box is confirmed"},
        {MB_YESNO | MB_ICONINFORMATION, IDNO, "a question nobody answers is no"},
        {MB_YESNOCANCEL, IDNO, "a question nobody answers is no"},
    };
    for (const auto& row : rows) {
        testing::internal::CaptureStderr();
        int result = MessageBoxA(nullptr, "Select output folder.", "Information", row.type);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Information: Select output folder.\n");
        EXPECT_EQ(result, row.result) << row.reason;
    }
}

TEST(ActiveWindow, NullUntilServicesTellOne) {
    EXPECT_EQ(GetActiveWindow(), nullptr);
    HWND window = reinterpret_cast<HWND>(0x99);
    {
        CDesktopStandIn desktop;
        desktop.activeWindow = [window] { return window; };
        EXPECT_EQ(GetActiveWindow(), window);
    }
    EXPECT_EQ(GetActiveWindow(), nullptr);
}
