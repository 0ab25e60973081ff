/*
 * Checks the fixed texts of two error codes, the "failure" fallback for -123456, and a non-null
 * text for success.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "vkstatus.h"

TEST(StatusText, NamesKnownCodesAndNeverReturnsNull) {
  EXPECT_STREQ(V_StatusText(VK_ERR_INVALID_PARAMETER), "invalid parameter");
  EXPECT_STREQ(V_StatusText(VK_ERR_NOT_AVAILABLE), "feature or library not available");
  EXPECT_STREQ(V_StatusText(-123456), "failure");
  EXPECT_NE(V_StatusText(VK_SUCCESS), nullptr);
}
