// An image file's calls name what failed: a full output (which stops the document) apart from
// other write failures, a file that cannot be started, and the errno beside it; the first failure
// stays, and a failed file leaves nothing behind.
#include "CFailingFileSink.h"
#include "ImageFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {

TEST(ImageFileTest, EachFailureIsNamedWithItsErrno) {
    TempDir dir;
    ASSERT_EQ(0, mkdir((dir / "taken").c_str(), 0755));
    const std::string bytes(300 * 1024, 'x'); // past the buffer: written out at once
    struct Case {
        const char* reason;
        std::string name;
        int sinkError; // 0: no failing sink
        FileFailure failure;
        int error;
    } cases[] = {
        {"written and named", "ok.ppm", 0, FileFailure::None, 0},
        {"no space", "full.ppm", ENOSPC, FileFailure::OutputFull, ENOSPC},
        {"quota", "quota.ppm", EDQUOT, FileFailure::OutputFull, EDQUOT},
        {"file size limit", "big.ppm", EFBIG, FileFailure::OutputFull, EFBIG},
        {"an I/O error does not fill the output", "io.ppm", EIO, FileFailure::CannotWrite, EIO},
        {"a folder at the name", "taken", 0, FileFailure::CannotCreate, EISDIR},
        {"a missing folder", "none/x.ppm", 0, FileFailure::CannotCreate, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        CFailingFileSink sink(1000, c.sinkError);
        ImageFile file;
        FileResult result = file.Open(dir / c.name, -1, c.sinkError ? &sink : nullptr);
        if (result)
            result = file.Write(bytes.data(), bytes.size());
        if (result)
            result = file.Commit();
        EXPECT_EQ(c.failure, result.failure);
        EXPECT_EQ(c.error, result.error);
        EXPECT_EQ(c.failure, file.Status().failure) << "the failure is kept";
        if (c.failure == FileFailure::None) {
            EXPECT_EQ(bytes, ReadFile(dir / c.name));
        } else {
            EXPECT_EQ(c.error, file.Write("y", 1).error) << "later writes fail with the first";
            file.Discard();
        }
    }
    EXPECT_EQ((std::vector<std::string>{"ok.ppm", "taken"}), ListFolder(dir.path()))
        << "a failed file leaves nothing behind";
}

} // namespace
