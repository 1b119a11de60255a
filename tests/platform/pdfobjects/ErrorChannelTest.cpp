// The error channel's line format, a channel's quiet setting and budget, and the engine's own
// diagnostics reaching the channel of the thread they occur on.
#include <CErrorChannel.h>
#include <ErrorChannel.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Sends one message through the free function and returns what reached stderr, so the channel
// current on the calling thread decides the result. The text goes in as an argument to "%s", so a
// percent sign in it is not read as a conversion. googletest allows one stderr capture at a time,
// so this cannot be called while a test holds its own.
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
        // The cases share one assertion, so the trace tells which of them failed.
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(c.line, Reported(c.position, c.message));
    }
}

TEST(ErrorChannelTest, AQuietChannelSilencesEverythingOnItsThreadOnly) {
    {
        // Being constructed is enough to make the channel current: Reported names no channel and
        // still prints nothing.
        pdfobjects::CErrorChannel quiet(true);
        EXPECT_EQ("", Reported(-1, "hidden"));
        // Captured by hand, because these two calls report by other routes than Reported.
        testing::internal::CaptureStderr();
        quiet.Report(-1, "%s", "hidden");
        pdfobjects::ReportEngineError(-1, "hidden");
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
        EXPECT_TRUE(quiet.HasEngineError()) << "a quiet channel still remembers engine errors";
        // Another thread has no current channel: its lines are written.
        std::string other;
        // The join comes before other is read, so the thread has finished writing it.
        std::thread([&] { other = Reported(-1, "other thread"); }).join();
        EXPECT_EQ("Error: other thread\n", other);
        {
            // The newest channel takes over for its block, and its end brings the quiet one back,
            // so channels on a thread nest like scopes.
            pdfobjects::CErrorChannel loud(false);
            EXPECT_EQ("Error: nested\n", Reported(-1, "nested"));
        }
        EXPECT_EQ("", Reported(-1, "quiet again once the nested channel ends"));
    }
    EXPECT_EQ(nullptr, pdfobjects::CErrorChannel::Current());
    EXPECT_EQ("Error: shown\n", Reported(-1, "shown"));
}

TEST(ErrorChannelTest, EngineErrorsBeyondTheBudgetAreCountedAndTheFirstIsKept) {
    testing::internal::CaptureStderr();
    // Declared outside the block, because the channel has to end before the captured text and
    // these results are checked.
    int suppressed;
    std::string first, next;
    bool bHadError;
    {
        // With a budget of 2, "one" and "two" are written while "three" and "four" are counted,
        // which gives 2 suppressed and the closing summary line.
        pdfobjects::CErrorChannel channel(false, 2);
        channel.MarkEngineErrors();
        for (const char* message : {"one", "two", "three", "four"})
            pdfobjects::ReportEngineError(7, message);
        // Asked before the first error is taken, so the answer does not depend on what taking it
        // changes.
        bHadError = channel.HasEngineError();
        first = channel.TakeFirstEngineError();
        next = channel.TakeFirstEngineError();
        suppressed = channel.CloseBudget();
    }
    EXPECT_EQ("Error (7): one\nError (7): two\n"
              "Error: 2 more errors in this document were not shown\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(2, suppressed);
    EXPECT_TRUE(bHadError);
    EXPECT_EQ("one", first);
    EXPECT_EQ("", next) << "taking the first error forgets it";
}

// Two exports on two threads: each thread's engine errors reach its own channel only.
TEST(ErrorChannelTest, EachThreadReportsToItsOwnChannel) {
    // The capture covers the stderr of the whole process, so one capture surrounds both threads.
    testing::internal::CaptureStderr();
    std::string firsts[2];
    // Each thread writes the element at its own index, and the joins come before the reads, so no
    // lock is needed.
    int suppressed[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([t, &firsts, &suppressed] {
            // Constructed inside the thread, because a channel is current for the thread that
            // makes it.
            pdfobjects::CErrorChannel channel(true, 1);
            const std::string message = "thread " + std::to_string(t);
            // The budget of 1 covers the first of the 1000 errors and the other 999 are counted,
            // although the quiet channel prints none of them.
            for (int k = 0; k < 1000; ++k)
                pdfobjects::ReportEngineError(-1, message.c_str());
            firsts[t] = channel.TakeFirstEngineError();
            suppressed[t] = channel.CloseBudget();
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ("thread " + std::to_string(t), firsts[t]);
        EXPECT_EQ(999, suppressed[t]);
    }
}

TEST(ErrorChannelTest, ExpandsPrintfArguments) {
    testing::internal::CaptureStderr();
    pdfobjects::ReportError(-1, "Couldn't open image file '%s' (%03d)", "r", 7);
    EXPECT_EQ("Error: Couldn't open image file 'r' (007)\n",
              testing::internal::GetCapturedStderr());
}

} // namespace
