// The character post-processing pass on the OCR test pages: each page drawn
// by the test-page tool (tools/ocrtruth) is zoned and read through the OCR
// API (V_OcrPage_FromBitmap, V_OcrPage_Recognize,
// V_OcrPage_GetRecognizedCharacters) twice, by the library's own pipeline
// with the pass off (the anchor) and on, and scored against its truth (CER:
// edit distance over the truth's length after white space is made single
// spaces), on every page of the ocr bench corpus. Goals: with the pass on
// the rate is at most the rate with it off on every page, and lower over
// the degraded pages. VK_OCR_POSTPROCESS_ONLY="name name" reads only the
// pages named (e.g. "mixed-002"); VK_OCR_POSTPROCESS_DUMP=DIR keeps both
// readings of each page there as NAME.off.txt and NAME.on.txt.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "ocr_common/OcrBenchTools.h"
#include "OcrEngine.h"
#include "OcrReadBack.h"
#include "OcrTestLangData.h"
#include "ZonePipeline.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkocr.h"

namespace {

// Expects well-formed UTF-8. The lead byte tells how many bytes follow and each adds six bits: C3
// A9 gives 0x03 shifted left by six, or 0x29, which is U+00E9.
std::u32string FromUtf8(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    // The bound on i + k keeps a sequence cut off at the end of the text from reading past it.
    for (int k = 1; k <= extra && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
    out.push_back(code);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// Runs of white space become one space; the ends are trimmed.
std::u32string Normalised(const std::u32string& text) {
  std::u32string out;
  bool space = false;
  for (char32_t c : text) {
    if (c == U' ' || c == U'\n' || c == U'\t' || c == U'\r') {
      // The space is only noted here and written before the next visible character. Leading white
      // space is dropped because out is still empty, trailing because nothing follows: "  a \n b "
      // becomes "a b".
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(U' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

// The page's text in zone order: a space after a word, a line break after a line.
std::u32string PageText(VKOCRPAGE page) {
  std::u32string text;
  // The first member carries the record's own size and has to be set before the call. On failure
  // the text returned is empty.
  OcrPageCharactersRecord record = {sizeof(record), nullptr, 0};
  if (V_OcrPage_GetRecognizedCharacters(page, &record) != 1) return text;
  for (uint32_t z = 0; z < record.Count; ++z) {
    for (uint32_t c = 0; c < record.Zones[z].Count; ++c) {
      const OcrCharacterRecord& ch = record.Zones[z].Characters[c];
      text.push_back(static_cast<char32_t>(ch.Code));
      // Any of the bits 1, 2 and 8 gives a line break and takes precedence over bit 4: a value of
      // 5 gives only the break, a value of 4 a space.
      if (ch.Positions & 0xB) text.push_back(U'\n');
      else if (ch.Positions & 0x4) text.push_back(U' ');
    }
    // Keeps the last word of one zone apart from the first of the next. Doubled breaks do no harm,
    // as Normalised folds them into one space.
    text.push_back(U'\n');
  }
  V_OcrPage_FreePageCharacters(&record);
  return text;
}

struct Reading {
  std::string text;  // UTF-8, for VK_OCR_POSTPROCESS_DUMP
  size_t errors = 0;
  int32_t status = 0;
  double seconds = 0;
};

// Loads the image, recognises it with whatever pipeline the engine currently has, and scores the
// text. Unless status is 1, errors stays 0 and text empty, which looks like a perfect reading, so
// callers must check status first.
Reading Read(VKOCRENGINE engine, const std::string& image, int32_t dpi, const std::u32string& truth) {
  Reading r;
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  r.status = V_LoadBitmapA(image.c_str(), &bitmap, sizeof(bitmap), 24, VK_ORDER_BGR, nullptr, nullptr);
  if (r.status != 1) return r;
  // Set before the page is made from the bitmap, so that the page starts from the resolution given
  // in the truth file.
  bitmap.XResolution = bitmap.YResolution = dpi;
  VKOCRPAGE page = nullptr;
  r.status = V_OcrPage_FromBitmap(engine, &page, &bitmap, 1, nullptr, nullptr);
  if (r.status != 1) {
    // Until a page has been made the bitmap still belongs to this function, so this path must free
    // it.
    V_FreeBitmap(&bitmap);
    return r;
  }
  const auto started = vkbench::Clock::now();
  r.status = V_OcrPage_Recognize(page, nullptr, nullptr);
  r.seconds = vkbench::Seconds(started);
  if (r.status == 1) {
    const std::u32string text = Normalised(PageText(page));
    // Both texts went through Normalised, so differences in line breaks or spacing width cost no
    // errors.
    r.errors = EditDistance(text, truth);
    // The reverse of FromUtf8, with one branch per sequence length: U+00E9 becomes C3 A9, and
    // U+20AC becomes E2 82 AC.
    for (char32_t ch : text) {
      if (ch < 0x80) {
        r.text.push_back(static_cast<char>(ch));
      } else if (ch < 0x800) {
        r.text.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        r.text.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      } else if (ch < 0x10000) {
        r.text.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        r.text.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        r.text.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      } else {
        r.text.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        r.text.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        r.text.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        r.text.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      }
    }
  }
  V_OcrPage_Destroy(page);  // the page took the bitmap
  return r;
}

// To find the words the pass changed.
void KeepReading(const char* dir, const std::string& name, const char* kind, const std::string& text) {
  const std::string path = std::string(dir) + "/" + name + "." + kind + ".txt";
  // fopen creates no folders, so dir must already exist; a file that cannot be opened is skipped.
  if (FILE* file = fopen(path.c_str(), "wb")) {
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
}

struct PageSet {
  const char* name;
  int count;
  // Pages of such a set also count towards the separate sums behind the second goal.
  bool degraded;
};

}  // namespace

int main() {
  char pattern[] = "/tmp/bench-postprocess-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  int code = 0;
  // Every page of the ocr bench corpus's sets (tools/ocrtruth truth.py BENCH_SETS).
  const PageSet sets[] = {{"clean300", 6, false}, {"heldout", 2, false}, {"heldout2", 56, false},
                          {"degraded", 5, true},  {"mixed", 6, false},   {"lowres", 4, false}};
  VKOCRENGINE engine = nullptr;
  if (V_OcrEngineManager_CreateEngine(0, &engine) != 1 ||
      V_OcrEngine_StartupA(engine, nullptr, OcrTestEngineDirectory(VK_SPELL_DICTIONARY_DIR).c_str()) != 1) {
    printf("post-processing: cannot start an engine\n");
    return 1;
  }
  // The engine is given the addresses of these two, so they must outlive their use by it. Only the
  // first is configured; the second relies on the pass being on by default.
  vkocr::ZonePipeline off, on;
  off.SetCharacterPostProcessing(false);
  printf("post-processing: the OCR test pages (tools/ocrtruth, seed 1) through V_OcrPage_Recognize\n");
  printf("  anchor: the library's pipeline with the character post-processing off; ours: on\n");
  printf("  %-14s %5s %8s %8s\n", "page", "chars", "off CER", "on CER");
  // met records whether a page got worse, failed whether something could not be drawn or read.
  // Neither stops the run, so the remaining pages are still reported.
  bool met = true, failed = false;
  size_t degradedChars = 0, degradedOff = 0, degradedOn = 0, allChars = 0, allOff = 0, allOn = 0;
  for (const PageSet& set : sets) {
    const std::string dir = folder + "/" + set.name;
    vkbench::RunCommand("/usr/bin/python3 " VK_OCRTRUTH_SCRIPT " gen --set " + std::string(set.name) + " --count " +
                            std::to_string(set.count) + " --seed 1 --out " + dir + " >/dev/null 2>&1",
                        &code);
    if (code != 0) {
      printf("  cannot draw the %s pages\n", set.name);
      failed = true;
      continue;
    }
    for (int i = 0; i < set.count; ++i) {
      char name[64];
      snprintf(name, sizeof(name), "%s-%03d", set.name, i);
      // Tests whether the page's name occurs anywhere in the variable's value, so the separator
      // between names does not matter. The sets are drawn in full either way.
      if (const char* only = getenv("VK_OCR_POSTPROCESS_ONLY"))
        if (!strstr(only, name)) continue;
      const std::string base = dir + "/" + name;
      // Prints the resolution, the image name and the text on successive lines. The text comes
      // last and is written without an added newline, because it may contain line breaks itself.
      const std::string truthText = vkbench::RunCommand(
          "/usr/bin/python3 -c 'import json,sys\nt=json.load(open(sys.argv[1]))\nprint(t[\"dpi\"])\n"
          "print(t[\"image\"])\nsys.stdout.write(t[\"text\"])' " +
              base + ".json",
          &code);
      // Testing second alone is enough: with no newline at all, first is npos, first + 1 wraps to
      // 0, and the second search fails as well.
      const size_t first = truthText.find('\n'), second = truthText.find('\n', first + 1);
      if (code != 0 || second == std::string::npos) {
        printf("  %s: no truth\n", name);
        failed = true;
        continue;
      }
      const int32_t dpi = atoi(truthText.substr(0, first).c_str());
      const std::string image = dir + "/" + truthText.substr(first + 1, second - first - 1);
      const std::u32string truth = Normalised(FromUtf8(truthText.substr(second + 1)));
      // The two readings share engine, image, resolution and truth, so the pipeline set before
      // each is the only intended difference.
      vkocr::OcrEngine_SetRecognitionPipeline(engine, &off);
      const Reading a = Read(engine, image, dpi, truth);
      vkocr::OcrEngine_SetRecognitionPipeline(engine, &on);
      const Reading b = Read(engine, image, dpi, truth);
      // A page counts only when both readings succeeded, which keeps the sums for off and on over
      // the same pages.
      if (a.status != 1 || b.status != 1) {
        printf("  %s: not read (%d, %d)\n", name, a.status, b.status);
        failed = true;
        continue;
      }
      if (const char* dump = getenv("VK_OCR_POSTPROCESS_DUMP")) {
        KeepReading(dump, name, "off", a.text);
        KeepReading(dump, name, "on", b.text);
      }
      // At least 1, so an empty truth does not divide by zero.
      const double n = static_cast<double>(std::max<size_t>(truth.size(), 1));
      // Comparing counts is the same as comparing rates here, since both are divided by the same
      // length.
      const bool worse = b.errors > a.errors;
      met = met && !worse;
      printf("  %-14s %5zu %7.2f%% %7.2f%%%s\n", name, truth.size(), 100.0 * a.errors / n, 100.0 * b.errors / n,
             worse ? "  MISS (higher with the pass)" : "");
      // Summing characters and errors weights pages by length: 10 errors in 100 characters and
      // none in 900 give 1%, not the 5% mean of the two rates.
      allChars += truth.size(), allOff += a.errors, allOn += b.errors;
      if (set.degraded) degradedChars += truth.size(), degradedOff += a.errors, degradedOn += b.errors;
    }
  }
  // Detaches the local pipeline before the engine is shut down.
  vkocr::OcrEngine_SetRecognitionPipeline(engine, nullptr);
  V_OcrEngine_Shutdown(engine);
  V_OcrEngine_Destroy(engine);
  vkbench::RunCommand("rm -rf " + folder, &code);
  const double all = static_cast<double>(std::max<size_t>(allChars, 1));
  const double degraded = static_cast<double>(std::max<size_t>(degradedChars, 1));
  // With no errors on the off side there is nothing to divide by and 1.0 is printed. The ratios
  // are for reading only; the exit code does not use them.
  printf("  all pages:      off %.2f%%, on %.2f%% (ratio %.2f)\n", 100.0 * allOff / all, 100.0 * allOn / all,
         allOff ? static_cast<double>(allOn) / allOff : 1.0);
  // Strictly lower: equal counts miss the goal, and so does 0 against 0 when
  // VK_OCR_POSTPROCESS_ONLY leaves out the degraded pages.
  const bool lower = degradedOn < degradedOff;
  printf("  degraded pages: off %.2f%%, on %.2f%% (ratio %.2f; goal: lower with the pass)%s\n",
         100.0 * degradedOff / degraded, 100.0 * degradedOn / degraded,
         degradedOff ? static_cast<double>(degradedOn) / degradedOff : 1.0, lower ? "" : "  MISS");
  return failed || !met || !lower ? 1 : 0;
}
