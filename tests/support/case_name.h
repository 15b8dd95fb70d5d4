// Test names for the cases of a parameterised test, from the cases' own
// descriptions: letters and digits kept, anything else '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

inline std::string case_name(const std::string& text) {
    std::string name;
    for (char ch : text) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that describe
// themselves in the member Text:  CaseNamed<&Case::what>().
template <auto Text>
struct CaseNamed {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return case_name(info.param.*Text);
    }
};
