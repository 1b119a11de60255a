/*
 * Checks where a message box goes: to the installed handler, or without one to stderr with a fixed
 * answer. The handler and the active-window hook are process-wide state that outlives a test, so
 * each test that installs one clears it at its end, and the stderr test depends on that.
 */
#include "MessageBox.h"

#include <gtest/gtest.h>
#include <string>

namespace {
struct Shown {
    HWND owner;
    std::string text, caption;
    UINT type;
};
} // namespace

TEST(MessageBox, GoesThroughTheInstalledHandler) {
    std::vector<Shown> shown;
    HWND owner = reinterpret_cast<HWND>(0x1234);
    MessageBoxHandler previous = SetMessageBoxHandler([&](HWND o, LPCSTR t, LPCSTR c, UINT type) {
        // The texts are copied into strings to outlast the call. Building a std::string from a
        // null pointer is undefined, so null texts must already arrive here as empty ones.
        shown.push_back({o, t, c, type});
        return IDYES;
    });
    EXPECT_FALSE(previous);
    EXPECT_EQ(MessageBoxA(owner, "Proceed?", "Information", MB_YESNO | MB_ICONINFORMATION), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDYES) << "null texts are empty";
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_EQ(shown[0].text, "Proceed?");
    EXPECT_EQ(shown[0].caption, "Information");
    // 0x44 is MB_YESNO (0x4) combined with MB_ICONINFORMATION (0x40), so the flags arrive
    // unchanged.
    EXPECT_EQ(shown[0].type, 0x44u);
    EXPECT_EQ(shown[1].text, "");
    EXPECT_TRUE(SetMessageBoxHandler(nullptr)) << "gives back the handler it replaces";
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

TEST(ActiveWindow, NullUntilTheGuiSetsAHook) {
    EXPECT_EQ(GetActiveWindow(), nullptr);
    HWND window = reinterpret_cast<HWND>(0x99);
    SetActiveWindowHook([window] { return window; });
    EXPECT_EQ(GetActiveWindow(), window);
    SetActiveWindowHook(nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}
