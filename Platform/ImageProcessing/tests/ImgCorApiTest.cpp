// Argument checks and the detectors that answer "nothing found".
#include <gtest/gtest.h>

#include "vkbitmap.h"
#include "vkimgcor.h"

TEST(ImgCorApi, NullArgumentsAreRefused) {
  EXPECT_EQ(V_MinFilterBitmap(nullptr, 3), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_InvertedPageBitmap(nullptr), VK_ERR_INVALID_PARAMETER);
  pVKZONEAREA areas = nullptr;
  int32_t count = 0;
  EXPECT_EQ(V_IntAutoZoneBitmap(nullptr, VK_AZ_TEXT, &areas, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_FreeZoneData(nullptr, 0), VK_SUCCESS);
  VK_RECT r{1, 2, 3, 4};
  EXPECT_EQ(V_CMC7Detection(nullptr, &r), VK_ERR_INVALID_PARAMETER);
}
