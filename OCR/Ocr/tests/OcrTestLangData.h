// Engine directories for test engines, fuzzers and benchmarks. Start-up
// needs language data ("VORK.<code>.bin"); the build makes the English data
// in build/<kind>/langdata. Tests that enable other languages get a folder
// in which every other language of the table has a data file too: links to
// the English data, since no other language's data is built.
#ifndef VKOCR_TESTS_OCRTESTLANGDATA_H
#define VKOCR_TESTS_OCRTESTLANGDATA_H

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "vkocr.h"

// build/<kind>/bin/<program> -> build/<kind>/langdata: test programs find
// the data of their own tree without naming it.
inline const char* OcrTestLangDataBesideProgram() {
  static const std::string dir = [] {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    for (int up = 0; up < 2; ++up) {
      const size_t slash = self.rfind('/');
      self = slash == std::string::npos ? std::string() : self.substr(0, slash);
    }
    return self + "/langdata";
  }();
  return dir.c_str();
}

#ifndef VK_OCR_LANGDATA_DIR
#error "VK_OCR_LANGDATA_DIR names the built language data folder"
#endif

// The built language data (VK_OCR_LANGDATA_DIR in the environment overrides it).
inline const char* OcrTestLanguageDataDir() {
  const char* dir = getenv("VK_OCR_LANGDATA_DIR");
  return dir && *dir ? dir : VK_OCR_LANGDATA_DIR;
}

// A folder holding "VORK.<code>.bin" for every language but English, made
// once per process and removed at its end; "" when it cannot be made.
inline const std::string& OcrTestOtherLanguagesDir() {
  struct Folder {
    std::string path;
    pid_t owner = getpid();
    Folder() {
      char name[] = "/tmp/vkocr-langXXXXXX";
      if (!mkdtemp(name)) return;
      path = name;
      std::string english = std::string(OcrTestLanguageDataDir()) + "/VORK.en.bin";
      char code[16];
      for (int32_t id = 2; id < OCR_LANGUAGE_COUNT; ++id) {
        if (V_OcrLanguageManager_GetLanguageNameA(id, code, sizeof(code), 0) != 1) continue;
        std::string link = path + "/VORK." + code + ".bin";
        if (symlink(english.c_str(), link.c_str()) != 0) perror("symlink");
      }
    }
    ~Folder() {
      // A forked child leaving through exit() must not remove its parent's folder.
      if (path.empty() || getpid() != owner) return;
      char code[16];
      for (int32_t id = 2; id < OCR_LANGUAGE_COUNT; ++id)
        if (V_OcrLanguageManager_GetLanguageNameA(id, code, sizeof(code), 0) == 1)
          unlink((path + "/VORK." + code + ".bin").c_str());
      rmdir(path.c_str());
    }
  };
  static Folder folder;
  return folder.path;
}

// The engine directory of a test engine: the caller's folders first (for
// instance dictionaries), then the built data, then the other languages.
inline std::string OcrTestEngineDirectory(const char* first = nullptr, bool allLanguages = true) {
  std::string list;
  if (first && *first) list = std::string(first) + ":";
  list += OcrTestLanguageDataDir();
  if (allLanguages && !OcrTestOtherLanguagesDir().empty()) list += ":" + OcrTestOtherLanguagesDir();
  return list;
}

// For runtime-file callbacks of tests: answers the requests for the English
// language data from the built folder (true, with *result set) and leaves
// every other request to the caller (false).
inline bool OcrTestServeEnglishData(OcrRuntimeFileRecord* record, int32_t* result) {
  if (!record || !record->FileName || std::string(record->FileName) != "VORK.en.bin") return false;
  *result = 1;
  if (record->Mode == 1)
    snprintf(record->FullPath, sizeof(record->FullPath), "%s/VORK.en.bin", OcrTestLanguageDataDir());
  return true;
}

#endif
