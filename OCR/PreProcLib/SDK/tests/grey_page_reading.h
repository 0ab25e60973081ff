// Reads a grey page image through the engine's whole page road, as the page
// tests of touching letters do.
#ifndef ENGINE_TEST_GREY_PAGE_READING_H
#define ENGINE_TEST_GREY_PAGE_READING_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <opencv2/core.hpp>
#include <string>

#include "tools/engine_page_run.h"

// The page's text; empty (with a test failure) when it cannot be read.
inline std::string ReadGreyPage(const cv::Mat& grey, int dpi) {
  EXPECT_FALSE(grey.empty()) << "the test page could not be drawn";
  if (grey.empty()) return std::string();
  engine_page_run::PageBits page;
  page.from_grey(grey.ptr<uint8_t>(0), grey.cols, grey.rows, grey.step[0]);
  engine_page_run::Options options;
  const char* data = getenv("LANGDATA_DIR");
  EXPECT_NE(data, nullptr);
  if (!data) return std::string();
  options.data = data;
  options.dpi = dpi;
  engine_page_run::Outcome read = engine_page_run::recognise(page, options);
  EXPECT_EQ(read.status, 1) << read.step;
  return read.text;
}

#endif
