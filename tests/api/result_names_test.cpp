// Every ERR_ code the header defines has its name and a description, in C as
// in C++; the list of codes is read from the header itself by the build.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ZuDvrNet.h"

// Thin C functions from header_c_test.c, so the loop below can compare what a C caller gets with
// the C++ result.
extern "C" const char* zu_header_c_result_name(ZuResult code);
extern "C" const char* zu_header_c_result_text(ZuResult code);

namespace {

struct HeaderCode {
    ZuResult value;
    const char* name;
};
// The macro turns one name into value and spelling: ERR_BUSY becomes {ERR_BUSY, "ERR_BUSY"}.
const HeaderCode kHeaderCodes[] = {
#define ZU_HEADER_CODE(name) {name, #name},
#include "header_result_codes.inc"
#undef ZU_HEADER_CODE
};

TEST(ResultNames, EveryErrCodeOfTheHeaderHasItsNameAndAText) {
    // The text given for a value that is no result code; a known code that falls back to it lacks
    // its own description.
    const std::string unknown = ZuResultText(0x7EADBEEF);
    std::set<std::string> texts;
    // Guards against an incomplete list, which would otherwise pass the loop unnoticed.
    bool sawInvalidArg = false;
    for (const HeaderCode& c : kHeaderCodes) {
        SCOPED_TRACE(c.name);
        sawInvalidArg |= std::string(c.name) == "ERR_INVALID_ARG";
        ASSERT_NE(ZuResultName(c.value), nullptr);
        EXPECT_STREQ(ZuResultName(c.value), c.name);
        EXPECT_STREQ(zu_header_c_result_name(c.value), c.name);
        const std::string text = ZuResultText(c.value);
        EXPECT_NE(text, unknown);
        EXPECT_STREQ(zu_header_c_result_text(c.value), text.c_str());
        // insert reports false for a text already present, so two codes cannot share a
        // description.
        EXPECT_TRUE(texts.insert(text).second) << "text shared with another code: " << text;
    }
    EXPECT_TRUE(sawInvalidArg) << "the list of the header's codes was not read";
}

TEST(ResultNames, SuccessAndCodesOutsideTheHeader) {
    EXPECT_STREQ(ZuResultName(ZU_OK), "ZU_OK");
    // For values outside the result codes the name is null but the text is usable, so callers must
    // check only the name before printing.
    for (ZuResult foreign : {-1, 9, 10, static_cast<ZuResult>(0x80060001u), static_cast<ZuResult>(STATUS_OK)}) {
        SCOPED_TRACE(foreign);
        EXPECT_EQ(ZuResultName(foreign), nullptr);
        EXPECT_EQ(zu_header_c_result_name(foreign), nullptr);
        ASSERT_NE(ZuResultText(foreign), nullptr);
        EXPECT_STRNE(ZuResultText(foreign), "");
    }
}

}  // namespace
