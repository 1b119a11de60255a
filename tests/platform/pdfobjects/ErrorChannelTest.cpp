// The error channel's line format, its quiet setting, and the engine's own diagnostics on it.
#include <ErrorChannel.h>

#include <gtest/gtest.h>

namespace {

std::string Reported(int64_t position, const char* message) {
    testing::internal::CaptureStderr();
    pdfobjects::ReportError(position, "%s", message);
    return testing::internal::GetCapturedStderr();
}

TEST(ErrorChannelTest, FormatsWithAndWithoutPosition) {
    struct {
        const char* reason;
        int64_t position;
        const char* message;
        const char* line;
    } cases[] = {
        {"no position known", -1, "Couldn't open image file 'a-000.ppm'",
         "Error: Couldn't open image file 'a-000.ppm'\n"},
        {"a file position", 1234, "Illegal character", "Error (1234): Illegal character\n"},
        {"position zero is a position", 0, "x", "Error (0): x\n"},
        {"an empty message", -1, "", "Error: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(c.line, Reported(c.position, c.message));
    }
}

TEST(ErrorChannelTest, QuietSettingSilencesEverything) {
    ASSERT_FALSE(pdfobjects::AreErrorsQuiet());
    pdfobjects::SetErrorsQuiet(true);
    EXPECT_TRUE(pdfobjects::AreErrorsQuiet());
    EXPECT_EQ("", Reported(-1, "hidden"));
    pdfobjects::SetErrorsQuiet(false);
    EXPECT_EQ("Error: shown\n", Reported(-1, "shown"));
}

TEST(ErrorChannelTest, ExpandsPrintfArguments) {
    testing::internal::CaptureStderr();
    pdfobjects::ReportError(-1, "Couldn't open image file '%s' (%03d)", "r", 7);
    EXPECT_EQ("Error: Couldn't open image file 'r' (007)\n",
              testing::internal::GetCapturedStderr());
}

} // namespace
