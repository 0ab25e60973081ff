// A package for the test plug-in, written with our own zip writer.
#ifndef VK_COMMON_TESTS_TESTPACKAGE_H
#define VK_COMMON_TESTS_TESTPACKAGE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZipFiles.h"

inline std::vector<uint8_t> Package(const std::string& pagesXml, const char* partName = "pages.xml") {
  ZipFileFuncs* table = nullptr;
  zipFile zip = Zip_CreateInMemory(&table);
  zip_fileinfo fi{};
  EXPECT_EQ(zipOpenNewFileInZip(zip, partName, &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
  EXPECT_EQ(zipWriteInFileInZip(zip, pagesXml.data(), static_cast<unsigned>(pagesXml.size())), ZIP_OK);
  zipCloseFileInZip(zip);
  zipClose(zip, nullptr);
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
  Zip_TakeMemoryResult(table, &bytes, &size);
  std::vector<uint8_t> out(bytes, bytes + size);
  std::free(bytes);
  return out;
}

#endif
