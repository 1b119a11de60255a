#pragma once
// The environment every test runs in, defined here and nowhere else: the sanitizer settings and
// offscreen Qt. The sanitizer run-times read the settings at start-up from the hooks in
// TestEnvironment.cpp, which every test executable and the fuzzer link in.

// Puts the same settings into the environment, so that the programs a test starts (the
// executables under test) run under them too. A variable set already is left as it is.
void ExportTestEnvironment();
