// A test that needs something the machine may lack: skipped with a message
// that says what is missing, except under CI (env CI=true), where every part
// of the suite must run and a skip is a failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool under_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

#define SKIP_OR_FAIL_UNDER_CI(message)                                   \
    do {                                                                 \
        if (under_ci()) FAIL() << message << " (CI must run every test)"; \
        GTEST_SKIP() << message;                                         \
    } while (0)
