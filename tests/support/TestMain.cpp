// Entry point of every test executable: the test environment (TestEnvironment.h), then the tests.
// The settings live in the executables rather than in ctest, so that a test run by hand behaves
// as one run by ctest.
#include "TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ExportTestEnvironment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
