/*
 * Checks that copying and converting annotations report VK_ERR_NOT_AVAILABLE and leave their
 * outputs null, while a missing argument gives VK_ERR_INVALID_PARAMETER.
 */
#include <gtest/gtest.h>

#include "vkpdf.h"

TEST(PdfTools, AnnotationServicesAreNotAvailableHere) {
  PdfAnnotationList source{16, 0, nullptr}, copy{16, 0, nullptr};
  EXPECT_EQ(V_PdfToolsCopyAnnotations(&source, &copy, 0), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(copy.items, nullptr);
  EXPECT_EQ(V_PdfToolsCopyAnnotations(nullptr, &copy, 0), VK_ERR_INVALID_PARAMETER);
  void* objects = nullptr;
  EXPECT_EQ(V_PdfToolsConvertToObjects(&objects, nullptr, &source, 0), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(objects, nullptr);
  EXPECT_EQ(V_PdfToolsConvertToObjects(nullptr, nullptr, &source, 0), VK_ERR_INVALID_PARAMETER);
  // Nothing is returned to compare; getting past both calls is the check.
  V_PdfToolsFree(nullptr, 6);
  V_PdfToolsFree(nullptr, 19);
}
