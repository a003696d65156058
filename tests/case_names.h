// case_names.h -- names of the cases of parameterised tests made from the cases' own words
// (their `what`, or their fields as a PrintTo writes them), so that a name reads as the case
// and stays the same from run to run (never the case's bytes, which hold pointers)
#ifndef CASE_NAMES_H
#define CASE_NAMES_H

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// "down moves to the next line" -> "DownMovesToTheNextLine"; "-16" -> "Minus16". Letters and
// digits only, as test names must be.
inline std::string caseName(const std::string &words) {
    std::string name;
    int capital = 1;
    for (size_t k = 0; k < words.size(); k++) {
        unsigned char c = (unsigned char)words[k];
        if (c == '-' && k + 1 < words.size() && isdigit((unsigned char)words[k + 1])) {
            name += "Minus";
            capital = 0;
        } else if (isalnum(c)) {
            name += capital ? (char)toupper(c) : (char)c;
            capital = 0;
        } else {
            capital = 1;
        }
    }
    return name.empty() ? "Case" : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P: the case as its PrintTo writes it.
template <class Case>
std::string caseNameOf(const ::testing::TestParamInfo<Case> &info) {
    return caseName(::testing::PrintToString(info.param));
}

#endif
