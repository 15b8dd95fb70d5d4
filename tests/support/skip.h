// A test that needs something the machine may lack: skipped with a message
// that says what is missing, except under CI (env CI=true), where every part
// of the suite must run and a skip is a failure.
//
// A case skips itself with SKIP_OR_FAIL_UNDER_CI, which ctest sees in its
// output (gtest_discover_tests makes one ctest test of each case).  A
// program whose cases run as one ctest test skips as a whole, before any
// case, with skip_program: its exit status SKIP_EXIT_STATUS is the
// SKIP_RETURN_CODE of its ctest test, so that a case that fails is never
// taken for a skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

inline bool under_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

#define SKIP_OR_FAIL_UNDER_CI(message)                                   \
    do {                                                                 \
        if (under_ci()) FAIL() << message << " (CI must run every test)"; \
        GTEST_SKIP() << message;                                         \
    } while (0)

// Says why none of the program's cases can run; main's exit status.
inline int skip_program(const std::string& why) {
    if (under_ci()) {
        printf("FAILED: %s (CI must run every test)\n", why.c_str());
        return EXIT_FAILURE;
    }
    printf("Skipped: %s\n", why.c_str());
    return SKIP_EXIT_STATUS;
}
