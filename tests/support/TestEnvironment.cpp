/*
 * Keeps each sanitizer's options in one string literal and hands it out twice: through the hooks
 * that this process's run-times call, and through environment variables that child processes
 * inherit.
 */
#include "TestEnvironment.h"

#include <cstdlib>

// FOLINEX_TESTS_DIR must be a string literal, since adjacent literals are joined into one at
// compile time.
#define FOLINEX_LSAN_OPTIONS "suppressions=" FOLINEX_TESTS_DIR "/lsan.supp:print_suppressions=0"
#define FOLINEX_TSAN_OPTIONS                                                                       \
    "halt_on_error=1:second_deadlock_stack=1:suppressions=" FOLINEX_TESTS_DIR "/tsan.supp"
#define FOLINEX_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1"

extern "C" {
// Read by the sanitizer run-times at start-up; unused in a build without them.
const char* __lsan_default_options() {
    return FOLINEX_LSAN_OPTIONS;
}
const char* __tsan_default_options() {
    return FOLINEX_TSAN_OPTIONS;
}
const char* __ubsan_default_options() {
    return FOLINEX_UBSAN_OPTIONS;
}
}

void ExportTestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LSAN_OPTIONS", FOLINEX_LSAN_OPTIONS, 0);
    setenv("TSAN_OPTIONS", FOLINEX_TSAN_OPTIONS, 0);
    setenv("UBSAN_OPTIONS", FOLINEX_UBSAN_OPTIONS, 0);
}
