// The words for the result codes of the module and of the two kernels whose codes it passes on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "interface/result_text.h"

namespace {

TEST(ResultText, EveryCodeOfTheThreeFamiliesHasWords)
{
    const int32_t codes[] = {
        FLT_SUCCESS,         FLT_ERR_NO_MEMORY,  FLT_ERR_FILE_READ,  FLT_ERR_INVALID_FORMAT,
        FLT_ERR_INVALID_PARAMETER, FLT_ERR_FILE_OPEN, IK_ERR_BAD_SIZE, IK_ERR_TOO_LARGE,
        IK_ERR_BAD_BITMAP,   IK_ERR_BAD_HANDLE,  IK_ERR_BAD_ROW,     IK_ERR_BAD_CONTEXT,
        VK_ERR_BAD_HANDLE,   VK_ERR_BAD_RECORD,  VK_ERR_EMPTY_REF,   VK_ERR_NO_LAYER,
        VK_ERR_PAINT,
    };
    for (int32_t code : codes) {
        const char* words = fltResultText(code);
        ASSERT_NE(words, nullptr) << code;
        EXPECT_NE(std::string(words), "") << code;
    }
    // The filter's own codes each have a phrase of their own.
    std::set<std::string> own;
    for (int32_t code : {FLT_SUCCESS, FLT_ERR_NO_MEMORY, FLT_ERR_FILE_READ, FLT_ERR_INVALID_FORMAT,
                         FLT_ERR_INVALID_PARAMETER, FLT_ERR_FILE_OPEN})
        own.insert(fltResultText(code));
    EXPECT_EQ(own.size(), 6u);
    EXPECT_STREQ(fltResultText(FLT_ERR_INVALID_FORMAT), "not a DGN design file");
    EXPECT_STREQ(fltResultText(IK_ERR_TOO_LARGE), "the picture would need more than 2 GiB");
    EXPECT_STREQ(fltResultText(VK_ERR_NO_LAYER), "the vector kernel refused the drawing");
}

TEST(ResultText, CodesOfNoFamilyHaveNone)
{
    for (int32_t code : {0, 2, -2, -5, -99, -106, -199, -205, -300, INT32_MIN})
        EXPECT_EQ(fltResultText(code), nullptr) << code;
}

}  // namespace
