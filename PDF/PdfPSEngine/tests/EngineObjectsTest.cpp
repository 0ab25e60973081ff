// Decoded images, type codes, page objects, resources, the document type and
// SVG pages, against pdfimages, mutool, pdftotext, pdffonts and pikepdf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

#include "ObjectFixtures.h"
#include "PdfFixtures.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace engine_objects_test {

using object_fixtures::Judge;
using object_fixtures::ObjectFile;
using object_fixtures::ObjectPath;

// Tests image decoding, type codes, page objects, resource lists, document types and SVG output
// against the answers of other PDF tools. Small owner structs hold the returned lists and free
// them at the end of their scope, while ReadResources and CompareCharacters carry the steps
// several tests share. Decoded pictures take a longer way: BlockBytes copies them out of engine
// memory, DumpDecoded writes them to a scratch folder and Judge reads them from there. Judged
// lines are split into fields, whose number is often asserted before they are read.
class EngineObjects : public object_fixtures::ObjectFixtureTest {};

// Owns the image and font lists of one call and keeps its status, so that ReadResources can return
// nothing and the caller decides how to check it. The destructor frees both lists on an early exit
// too.
struct ResourceLists {
  int status = 0;
  PdfEngineList images{sizeof(PdfEngineList), 0, nullptr};
  PdfEngineList fonts{sizeof(PdfEngineList), 0, nullptr};
  ~ResourceLists() {
    V_PdfEngineFreeImages(&images);
    V_PdfEngineFreeFonts(&fonts);
  }
  // Points into the list, so the record lasts as long as the struct. The index starts at 0 and is
  // not checked against the count.
  PdfEngineImageInfo* Image(int i) const { return static_cast<PdfEngineImageInfo*>(images.items) + i; }
  PdfEngineFontInfo* Font(int i) const { return static_cast<PdfEngineFontInfo*>(fonts.items) + i; }
};

// Reads images and fonts of a page range, by default the whole document. The file is taken over by
// the call, so a caller passes a new one each time.
void ReadResources(PdfEngineFileObject* file, ResourceLists* lists, int first = 1, int last = -1) {
  // Starts at a value other than 0 to show that the entry itself sets the word to 0.
  int32_t word = 7;
  lists->status = V_PdfEngineExtractResources(file, nullptr, nullptr, &lists->images, &lists->fonts, first, last, &word);
  EXPECT_EQ(0, word);
}

// Owns the objects of one extraction. Records and the imageInfo or charInfo behind them are used
// through pointers, so the struct must outlive those.
struct ObjectList {
  PdfEngineList list{sizeof(PdfEngineList), 0, nullptr};
  ~ObjectList() { V_PdfEngineFreeObjects(&list); }
  const PdfEngineObject& operator[](int i) const { return static_cast<PdfEngineObject*>(list.items)[i]; }
};

// The reference is text such as " 5 0 ". atoi skips the leading blank and stops at the next one,
// which gives 5.
int ObjectNumber(const PdfEngineImageInfo& info) { return atoi(info.reference); }

// Copies an engine memory block into a vector. The block is reached window by window, as one
// access may expose less than the whole; if an access fails the result is empty.
std::vector<uint8_t> BlockBytes(void* block, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  void* window = nullptr;
  uint64_t available = 0;
  for (uint64_t at = 0; at < size; at += available) {
    if (V_PdfHugeMemoryAccess(block, &window, at, 1, &available) != 1) return {};
    // The last window can reach past the requested size. With a size of 100 and windows of 64 the
    // second round starts at 64 and is cut to 36 bytes.
    if (available > size - at) available = size - at;
    memcpy(bytes.data() + at, window, available);
  }
  return bytes;
}

// <obj>.rgb and <obj>.mask for the judge, headed "w h components".
void DumpDecoded(const std::string& dir, const PdfEngineImageInfo& info, void* pixels, uint32_t size, void* mask,
                 uint32_t maskSize) {
  const int num = ObjectNumber(info);
  // Part 0 is the picture and part 1 the mask; without a mask the loop ends after the picture.
  for (int part = 0; part < (mask ? 2 : 1); ++part) {
    // The object number names the file, so object 18 gives 18.rgb and 18.mask, and the judge can
    // pair it with its own images. Binary mode keeps the samples as they are.
    std::ofstream out(dir + "/" + std::to_string(num) + (part ? ".mask" : ".rgb"), std::ios::binary);
    out << info.width << " " << info.height << (part ? " 1\n" : " 3\n");
    const std::vector<uint8_t> bytes = part ? BlockBytes(mask, maskSize) : BlockBytes(pixels, size);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
}

// Decodes each listed image of six documents, writes the results to a folder and has that folder
// judged twice: by picture quality against pdfimages, then for equal bytes against fitz.
TEST_F(EngineObjects, DecodedImagesMatchPdfimages) {
  for (const char* name : {"images.pdf", "img_dct.pdf", "img_jpx.pdf", "img_png.pdf", "img_g4.pdf", "img_jbig2.pdf"}) {
    SCOPED_TRACE(name);
    struct stat st;
    // A fixture that was not built is reported as such here and not as a failed extraction later.
    ASSERT_EQ(0, stat(ObjectPath(name).c_str(), &st)) << "fixture missing";
    ResourceLists lists;
    ReadResources(ObjectFile(name), &lists);
    ASSERT_EQ(1, lists.status);
    ASSERT_GT(lists.images.count, 0);
    const std::string dir = pdf_fixtures::ScratchDir() + "/decoded_" + name;
    // The result is not checked, since the folder may exist from an earlier run.
    mkdir(dir.c_str(), 0700);
    // Holds object numbers, so an object counts once in the totals compared below.
    std::set<std::string> decoded;
    for (int i = 0; i < lists.images.count; ++i) {
      // A copy, because the decoder gets a writable record and the list should keep what the
      // extraction reported.
      PdfEngineImageInfo info = *lists.Image(i);
      void* pixels = nullptr;
      void* mask = nullptr;
      uint32_t size = 0, maskSize = 0;
      ASSERT_EQ(1, V_PdfEngineDecodeImage(ObjectFile(name), nullptr, nullptr, &info, &pixels, &size, &mask,
                                          &maskSize))
          << info.reference;
      // Grey, indexed and CMYK images come out as RGB.
      EXPECT_EQ(uint32_t(info.width) * info.height * 3, size) << info.reference;
      // Checked after decoding, when the record describes the RGB output and not the stored
      // samples.
      EXPECT_EQ(24, info.bitsPerPixel);
      // A mask has one byte per pixel and the size of its picture, so it needs a third of the
      // picture's bytes.
      if (mask) EXPECT_EQ(uint32_t(info.width) * info.height, maskSize);
      DumpDecoded(dir, info, pixels, size, mask, maskSize);
      decoded.insert(std::to_string(ObjectNumber(info)));
      V_PdfEngineFreeImageHandle(pixels);
      // mask is still null for a picture without one, and the free entry is called all the same.
      V_PdfEngineFreeImageHandle(mask);
    }
    int judged = 0;
    for (const auto& line : Judge("images '" + ObjectPath(name) + "' '" + dir + "'")) {
      // Fields are the kind, the object number and the signal-to-noise ratio in decibels, where a
      // higher number means a closer match.
      ASSERT_EQ(3u, line.size());
      ++judged;
      const double psnr = atof(line[2].c_str());
      // CMYK pictures are judged against the plain conversion of their raw
      // samples (poppler's differs); masks after the judge's own scaling.
      EXPECT_GE(psnr, line[0] == "mask" ? 30.0 : 40.0) << line[0] << " of object " << line[1];
    }
    // Masks have lines of their own, so there may be more judged lines than decoded objects, but
    // not fewer.
    EXPECT_GE(judged, static_cast<int>(decoded.size()));
    // The same library through python3-fitz: byte for byte.
    int compared = 0;
    for (const auto& line : Judge("fitz '" + ObjectPath(name) + "' '" + dir + "'")) {
      ASSERT_EQ(4u, line.size());
      // Adds 1 for a picture or stencil line and 0 for other kinds, so the total can be compared
      // with the number of decoded objects.
      compared += line[0] == "fitz" || line[0] == "stencil";
      // Field 2 is the number of differing bytes and field 3 the total. It is compared as text, so
      // the output must be exactly "0".
      EXPECT_EQ("0", line[2]) << line[0] << " of object " << line[1] << ": " << line[2] << " of " << line[3];
    }
    // An exact match, so a picture the judge passed over in silence would be noticed.
    EXPECT_EQ(static_cast<int>(decoded.size()), compared);
  }
}

// Checks the order and kind of refusals: a bad reference, no file, no record, and a picture too
// large for the result.
TEST_F(EngineObjects, DecodeArguments) {
  PdfEngineImageInfo info{};
  strcpy(info.reference, "18");  // no blank: object 0
  // Pointer and size start with values other than zero, to prove that a refused call resets both
  // and does not leave the caller with a stale pointer.
  void* pixels = reinterpret_cast<void*>(1);
  uint32_t size = 5;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            V_PdfEngineDecodeImage(ObjectFile("images.pdf"), nullptr, nullptr, &info, &pixels, &size, nullptr, nullptr));
  EXPECT_EQ(nullptr, pixels);
  EXPECT_EQ(0u, size);
  // A missing file has its own code, different from the one for a missing image record.
  EXPECT_EQ(VK_ERR_NULL_POINTER,
            V_PdfEngineDecodeImage(nullptr, nullptr, nullptr, &info, &pixels, &size, nullptr, nullptr));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER,
            V_PdfEngineDecodeImage(ObjectFile("images.pdf"), nullptr, nullptr, nullptr, &pixels, &size, nullptr,
                                   nullptr));
  // A 65535 x 65535 RGB picture cannot be handed back in one block: refused
  // before it is decoded.
  strcpy(info.reference, " 5 0 ");
  // 65535 x 65535 x 3 is 12,884,508,675 bytes, about three times what the 32-bit size can express.
  EXPECT_EQ(VK_ERR_MEMORY_LIMIT, V_PdfEngineDecodeImage(ObjectFile("hugeimage.pdf"), nullptr, nullptr, &info, &pixels,
                                                        &size, nullptr, nullptr));
  EXPECT_EQ(nullptr, pixels);
}

// A page and the type code its first image must have in the resource list.
struct TypeCodeCase {
  const char* file;
  int page;  // 1-based
  int code;
};

// Reads the same image in two ways, through the resource list and through the page objects, and
// checks where the two records agree and where they differ.
TEST_F(EngineObjects, TypeCodesFollowTheFilters) {
  const TypeCodeCase cases[] = {
      {"images.pdf", 1, 9},  {"images.pdf", 5, 9},  {"images.pdf", 10, 2}, {"images.pdf", 11, 10},
      {"images.pdf", 12, 4}, {"images.pdf", 13, 5}, {"img_dct.pdf", 1, 11}, {"img_jpx.pdf", 1, 12},
      {"img_g4.pdf", 1, 6},  {"img_png.pdf", 1, 9}, {"shared_image.pdf", 1, 1}, {"img_jbig2.pdf", 1, 7},
  };
  for (const TypeCodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    ResourceLists lists;
    ReadResources(ObjectFile(c.file), &lists, c.page, c.page);
    ASSERT_EQ(1, lists.status);
    ASSERT_GE(lists.images.count, 1);
    // Records in the resource list carry their size, while those attached to page objects leave it
    // at 0, as checked further down.
    EXPECT_EQ(88u, lists.Image(0)->structSize);
    EXPECT_EQ(c.code, lists.Image(0)->typeCode);
    EXPECT_EQ(c.page, lists.Image(0)->page);
    ObjectList objects;
    ASSERT_EQ(1, V_PdfEngineExtractObjects(ObjectFile(c.file), nullptr, nullptr, c.page, c.page, &objects.list));
    int found = 0;
    for (int i = 0; i < objects.list.count; ++i) {
      // Kind 2 is an image and kind 0 a character; the rest is passed over.
      if (objects[i].kind != 2) continue;
      ++found;
      const PdfEngineImageInfo* info = objects[i].imageInfo;
      // CCITT K 0 with EndOfLine: the decoded image's table gives 3.
      EXPECT_EQ(c.code == 4 ? 3 : c.code, info->typeCode);
      EXPECT_EQ(0u, info->structSize);
      // The page counts from 0 here but from 1 in the resource list: an image on page 5 has 4 in
      // this record and 5 in the other.
      EXPECT_EQ(c.page - 1, info->page);
      EXPECT_EQ(ObjectNumber(*lists.Image(0)), ObjectNumber(*info));
      // Equal offsets, together with equal object numbers, show that both records describe the
      // same stream.
      EXPECT_EQ(+(lists.Image(0)->streamOffset), +(info->streamOffset));
      EXPECT_GT(+(info->streamOffset), 0);
    }
    EXPECT_EQ(1, found);
  }
}

// The characters of a page against mutool's structured text.
void CompareCharacters(const std::string& path, PdfEngineFileObject* file, int page) {
  ObjectList objects;
  ASSERT_EQ(1, V_PdfEngineExtractObjects(file, nullptr, nullptr, page, page, &objects.list));
  // These pointers lead into the list of objects, which stays in place until the function returns.
  std::vector<const PdfEngineObject*> chars;
  for (int i = 0; i < objects.list.count; ++i)
    if (objects[i].kind == 0) chars.push_back(&objects[i]);
  const auto judged = Judge("stext '" + path + "' " + std::to_string(page));
  ASSERT_EQ(judged.size(), chars.size());
  // A page without text would match an empty answer, so a minimum is asked for.
  ASSERT_GT(chars.size(), 10u);
  // Counts box edges that are off by more than 0.01 and reports them once, so a shifted page does
  // not print a failure for each edge.
  int off = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const auto& j = judged[i];
    const PdfEngineObject& o = *chars[i];
    EXPECT_EQ(atoi(j[1].c_str()), o.code) << i;
    const double box[4] = {o.x0, o.y0, o.x1, o.y1};
    for (int k = 0; k < 4; ++k)
      if (std::fabs(atof(j[2 + k].c_str()) - box[k]) > 0.01) ++off;
    // Field 6 is the font size; fields 2 to 5 are the box.
    EXPECT_NEAR(atof(j[6].c_str()), +(o.charInfo->fontSize), 0.01) << i;
  }
  EXPECT_EQ(0, off);
  // The last character of the page must carry the page end flag, whatever other flags it has.
  EXPECT_TRUE(+(chars.back()->charInfo)->flags & VK_PDF_CHAR_PAGE_END);
}

// The path is for the judge and the file object for the engine, and both name the same document.
// Page 4 covers text beyond the first page.
TEST_F(EngineObjects, CharactersMatchMutool) {
  CompareCharacters(engine_fixtures::EnginePath("report.pdf"), engine_fixtures::FileFor("report.pdf"), 1);
  CompareCharacters(engine_fixtures::EnginePath("report.pdf"), engine_fixtures::FileFor("report.pdf"), 4);
  CompareCharacters(engine_fixtures::EnginePath("base14.pdf"), engine_fixtures::FileFor("base14.pdf"), 1);
}

// Builds words from the character flags alone and looks for each word of pdftotext among them,
// with some room for the different ways of cutting text.
TEST_F(EngineObjects, WordsAndLinesMatchPdftotext) {
  ObjectList objects;
  ASSERT_EQ(1, V_PdfEngineExtractObjects(engine_fixtures::FileFor("report.pdf"), nullptr, nullptr, 2, 2,
                                         &objects.list));
  // Words as the flags cut them: a word ends on a flagged item; spaces and
  // line feeds are separators.
  struct Word {
    std::string text;
    // The box starts inside out, so the first character sets all four edges through min and max
    // without a special case.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  };
  std::vector<Word> words;
  Word current;
  // Closes the current word and starts an empty one. An empty word is not stored, so a space after
  // a flagged letter, or two separators in a row, add nothing.
  auto flush = [&]() {
    if (!current.text.empty()) words.push_back(current);
    current = Word();
  };
  for (int i = 0; i < objects.list.count; ++i) {
    const PdfEngineObject& o = objects[i];
    if (o.kind != 0) continue;
    // Separators add neither text nor extent, but their flag is still read below and may close a
    // word.
    if (o.code != ' ' && o.code != '\n') {
      char utf8[8] = {};
      int n = 0;
      const uint32_t c = o.code;
      // Writes the code as UTF-8 in one to three bytes, to match the judge's text. For 0xE9 the
      // two-byte branch gives 0xC3 and 0xA9.
      if (c < 0x80) utf8[n++] = char(c);
      else if (c < 0x800) utf8[n++] = char(0xC0 | c >> 6), utf8[n++] = char(0x80 | (c & 0x3F));
      else utf8[n++] = char(0xE0 | c >> 12), utf8[n++] = char(0x80 | ((c >> 6) & 0x3F)), utf8[n++] = char(0x80 | (c & 0x3F));
      current.text.append(utf8, n);
      // Copied to locals first, because std::min and std::max take references and need both sides
      // to be of the same type.
      const double x0 = o.x0, y0 = o.y0, x1 = o.x1, y1 = o.y1;
      current.x0 = std::min(current.x0, x0), current.y0 = std::min(current.y0, y0);
      current.x1 = std::max(current.x1, x1), current.y1 = std::max(current.y1, y1);
    }
    // Tested after the character was added, so a flagged letter still belongs to the word it ends.
    if (o.charInfo->flags & VK_PDF_CHAR_WORD_END) flush();
  }
  // Stores the last word if the page ended without a flag for it.
  flush();
  std::vector<std::vector<std::string>> judged;
  for (const auto& line : Judge("words '" + engine_fixtures::EnginePath("report.pdf") + "' 2"))
    if (line[0] == "word") judged.push_back(line);
  ASSERT_GT(judged.size(), 50u);
  // Every word of pdftotext is one of ours, in order, within a point.
  size_t at = 0, matched = 0;
  for (const auto& j : judged) {
    // pdftotext keeps a trailing comma with its word; we end a word before it.
    std::string text = j[5];
    // Looks up to four words ahead, so an extra word on our side does not break the match. If
    // nothing fits, the position stays and the next judged word is tried from the same place.
    for (size_t k = at; k < words.size() && k < at + 4; ++k) {
      std::string mine = words[k].text;
      // Accepts "lead" for the judged "lead,", since the comma is a word of its own on our side.
      if (mine == text || mine + "," == text) {
        ++matched;
        EXPECT_NEAR(atof(j[1].c_str()), +(words[k].x0), 1.0) << text;
        EXPECT_NEAR(atof(j[3].c_str()), +(words[k].x1), 1.5) << text;
        EXPECT_LE(std::fabs(atof(j[2].c_str()) - +(words[k].y0)), 3.0) << text;
        at = k + 1;
        // Skips that separate comma, so the next search starts at the following word.
        if (mine + "," == text && at < words.size() && words[at].text == ",") ++at;
        break;
      }
    }
  }
  // Whole-number division rounds down: of 51 judged words, 49 have to match.
  EXPECT_GE(matched, judged.size() * 98 / 100);
}

// Compares position by position, so images must come in the order of pdfimages across all pages.
TEST_F(EngineObjects, ImageItemsMatchPdfimagesList) {
  ObjectList objects;
  ASSERT_EQ(1, V_PdfEngineExtractObjects(ObjectFile("images.pdf"), nullptr, nullptr, 1, -1, &objects.list));
  std::vector<const PdfEngineImageInfo*> images;
  for (int i = 0; i < objects.list.count; ++i)
    if (objects[i].kind == 2) {
      const PdfEngineImageInfo* info = objects[i].imageInfo;
      images.push_back(info);
    }
  const auto judged = Judge("list '" + ObjectPath("images.pdf") + "'");
  ASSERT_EQ(judged.size(), images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // pdfimages counts pages from 1, the record of a page object from 0.
    EXPECT_EQ(atoi(judged[i][1].c_str()) - 1, images[i]->page);
    EXPECT_EQ(atoi(judged[i][2].c_str()), images[i]->width);
    EXPECT_EQ(atoi(judged[i][3].c_str()), images[i]->height);
    EXPECT_EQ(atoi(judged[i][4].c_str()), images[i]->components) << i;
    EXPECT_EQ(judged[i][6], std::to_string(ObjectNumber(*images[i])));
  }
}

// Checks the marks on the text " lead, space" at fixed positions: the blank is 0, the letters are
// 1 to 4 and the comma is 5.
TEST_F(EngineObjects, LeadingSpaceAndCommaMarks) {
  ObjectList objects;
  ASSERT_EQ(1, V_PdfEngineExtractObjects(ObjectFile("leadspace.pdf"), nullptr, nullptr, 1, 1, &objects.list));
  ASSERT_GE(objects.list.count, 11);
  EXPECT_EQ(' ', objects[0].code);
  // Masks out other flags, since the blank need only be marked as the end of a word. The letter
  // after it must have no flag at all.
  EXPECT_EQ(VK_PDF_CHAR_WORD_END, +(objects[0].charInfo)->flags & VK_PDF_CHAR_WORD_END);
  EXPECT_EQ(0, +(objects[1].charInfo)->flags);  // 'l'
  // " lead, space": the comma and the letter before it end a word.
  EXPECT_EQ(',', objects[5].code);
  EXPECT_TRUE(+(objects[4].charInfo)->flags & VK_PDF_CHAR_WORD_END);
  EXPECT_TRUE(+(objects[5].charInfo)->flags & VK_PDF_CHAR_WORD_END);
  EXPECT_EQ(0, +(objects[2].charInfo)->fontId);
  EXPECT_NEAR(20.0, +(objects[2].charInfo->fontSize), 0.01);
  EXPECT_NEAR(0.0, +(objects[2].charInfo->angle), 1e-9);
}

TEST_F(EngineObjects, FreeObjectsClearsTheList) {
  ObjectList objects;
  ASSERT_EQ(1, V_PdfEngineExtractObjects(ObjectFile("leadspace.pdf"), nullptr, nullptr, 1, 1, &objects.list));
  // Freed by hand here, though the destructor will do it again, so the cleared state of the list
  // can be examined.
  V_PdfEngineFreeObjects(&objects.list);
  EXPECT_EQ(nullptr, +(objects.list.items));
  EXPECT_EQ(0, objects.list.count);
  V_PdfEngineFreeObjects(&objects.list);  // a second free finds nothing
  V_PdfEngineFreeObjects(nullptr);
}

// Builds the text compared with pdffonts: name, embedded, subset. An embedding of 0 gives "no|no",
// 1 gives "yes|no" and 2 gives "yes|yes".
std::string FontKey(const std::string& name, int embedding) {
  return name + "|" + (embedding ? "yes" : "no") + "|" + (embedding == 2 ? "yes" : "no");
}

TEST_F(EngineObjects, FontsMatchPdffonts) {
  for (const char* name : {"report.pdf", "base14.pdf", "type3.pdf"}) {
    SCOPED_TRACE(name);
    ResourceLists lists;
    ReadResources(engine_fixtures::FileFor(name), &lists, 1, 3);
    ASSERT_EQ(1, lists.status);
    std::set<std::string> mine, theirs;
    for (int i = 0; i < lists.fonts.count; ++i) {
      const PdfEngineFontInfo* f = lists.Font(i);
      // insert reports false in second when the key is already there, which catches a font listed
      // twice for the three pages.
      EXPECT_TRUE(mine.insert(FontKey(+(f->name), f->embedding)).second) << "listed twice: " << +(f->name);
    }
    // The line is kept whole and split at its bars below, because a font name may contain blanks.
    for (const auto& line : Judge(std::string("fonts '") + engine_fixtures::EnginePath(name) + "' 1 3", true)) {
      std::vector<std::string> f;
      std::string field;
      // The bar added at the end closes the last field, which would otherwise never be pushed.
      for (char c : line[1] + "|") {
        if (c == '|') f.push_back(field), field.clear();
        else field += c;
      }
      // pdffonts names Type 3 fonts "[none]".
      if (f[0] == "[none]") continue;
      theirs.insert(f[0] + "|" + f[3] + "|" + f[4]);
    }
    // Type 3 fonts are left out on this side, as the judge's nameless ones are on the other, so
    // the sets cover the same fonts.
    std::set<std::string> mineNamed;
    for (int i = 0; i < lists.fonts.count; ++i)
      if (strcmp(lists.Font(i)->subtype, "Type3") != 0) mineNamed.insert(FontKey(lists.Font(i)->name, lists.Font(i)->embedding));
    EXPECT_EQ(theirs, mineNamed);
  }
}

// An image used more than once must appear once, with the first page that shows it.
TEST_F(EngineObjects, ImagesListedOnceWithTheirFirstPage) {
  ResourceLists lists;
  ReadResources(ObjectFile("shared_image.pdf"), &lists);
  ASSERT_EQ(1, lists.status);
  ASSERT_EQ(2, lists.images.count);
  EXPECT_EQ(1, lists.Image(0)->page);
  EXPECT_EQ(2, lists.Image(0)->width);
  EXPECT_EQ(3, lists.Image(1)->page);
  EXPECT_EQ(3, lists.Image(1)->width);
  EXPECT_EQ(3, lists.Image(1)->components);
  // Bits of a whole pixel, not of one component: three components of 8 bits.
  EXPECT_EQ(24, lists.Image(1)->bitsPerPixel);
  EXPECT_STREQ("DeviceRGB", lists.Image(1)->colorspace);
  EXPECT_EQ(9, lists.Image(1)->streamLength);
  // A trailer /Size of eight million with five objects: the list grows as
  // images are found.
  ResourceLists big;
  ReadResources(ObjectFile("bigsize.pdf"), &big);
  ASSERT_EQ(1, big.status);
  EXPECT_EQ(1, big.images.count);
}

// A form that draws itself would keep a plain recursive walk going forever, so what counts is that
// the three walks return and list the image and the font once.
TEST_F(EngineObjects, SelfContainingFormsEndTheWalks) {
  ResourceLists lists;
  ReadResources(ObjectFile("formloop.pdf"), &lists);
  EXPECT_EQ(1, lists.status);
  EXPECT_EQ(1, lists.images.count);
  EXPECT_EQ(1, lists.fonts.count);
  int32_t type = -1;
  EXPECT_EQ(1, V_PdfEngineGetDocumentType(ObjectFile("formloop.pdf"), nullptr, nullptr, 0, 0, &type));
  ObjectList objects;
  // Either outcome without an error will do; only a negative status would fail.
  EXPECT_GE(V_PdfEngineExtractObjects(ObjectFile("formloop.pdf"), nullptr, nullptr, 1, 1, &objects.list), 0);
}

// Checks that both ways of counting agree, that the limit cuts the count and that a smaller
// document reports none.
TEST_F(EngineObjects, ImageCountAboveTenThousandObjects) {
  int32_t count = -1;
  // Object walk (whole document) and page walk (pages 1-2 of 10) agree.
  ASSERT_EQ(1, V_PdfEngineGetImageCount(ObjectFile("objects10001.pdf"), 1, 0, 1000, &count));
  EXPECT_EQ(30, count);
  ASSERT_EQ(1, V_PdfEngineGetImageCount(ObjectFile("objects10001.pdf"), 1, 2, 1000, &count));
  EXPECT_EQ(30, count);
  // The fourth argument is the limit: the 30 images come back as 1 here and as 7 below.
  ASSERT_EQ(1, V_PdfEngineGetImageCount(ObjectFile("objects10001.pdf"), 1, 0, 1, &count));
  EXPECT_EQ(1, count);
  ASSERT_EQ(1, V_PdfEngineGetImageCount(ObjectFile("objects10001.pdf"), 1, 2, 7, &count));
  EXPECT_EQ(7, count);
  ASSERT_EQ(1, V_PdfEngineGetImageCount(ObjectFile("objects10000.pdf"), 1, 0, 1000, &count));
  // A count of 0 comes with status 1, so it is a result and not an error.
  EXPECT_EQ(0, count);
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_PdfEngineGetImageCount(ObjectFile("objects10000.pdf"), 1, 0, 10, nullptr));
}

// Holds the page range and the codes expected for it. A range of 0, 0 asks for one code for the
// whole document, while a real range gives one per page.
struct DocumentTypeCase {
  const char* file;
  bool engineFixture;
  int first, last;
  std::vector<int> codes;
};

TEST_F(EngineObjects, DocumentTypes) {
  const DocumentTypeCase cases[] = {
      {"report.pdf", true, 0, 0, {0}},         {"scan.pdf", false, 0, 0, {1}},
      {"scan_ocr.pdf", false, 0, 0, {2}},      {"scan_pageno.pdf", false, 0, 0, {1}},
      {"mixed.pdf", false, 1, 3, {0, 1, 2}},   {"scan.pdf", false, 1, 1, {1}},
  };
  for (const DocumentTypeCase& c : cases) {
    SCOPED_TRACE(c.file);
    // The entry writes into an array it is not given the size of, so there must be room for each
    // page of the range: pages 1 to 3 of mixed.pdf need three places. The -1 shows a place left
    // unwritten.
    std::vector<int32_t> results(c.codes.size(), -1);
    PdfEngineFileObject* file = c.engineFixture ? engine_fixtures::FileFor(c.file) : ObjectFile(c.file);
    ASSERT_EQ(1, V_PdfEngineGetDocumentType(file, nullptr, nullptr, c.first, c.last, results.data()));
    EXPECT_EQ(c.codes, std::vector<int>(results.begin(), results.end()));
  }
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, V_PdfEngineGetDocumentType(ObjectFile("scan.pdf"), nullptr, nullptr, 0, 0, nullptr));
}

// Converts one page to SVG, checks that it is well-formed XML and has a script compare its text
// and its look with the PDF page.
TEST_F(EngineObjects, SvgPageAgainstPdftotextAndMutool) {
  // The judge reads the whole document: a one-page copy made by qpdf.
  const std::string page = pdf_fixtures::ScratchDir() + "/report_page2.pdf";
  ASSERT_EQ(0, pdf_fixtures::RunCommand("qpdf --empty --pages '" + engine_fixtures::EnginePath("report.pdf") +
                                        "' 2 -- '" + page + "'"));
  const std::string svg = pdf_fixtures::ScratchDir() + "/report_page2.svg";
  ASSERT_EQ(1, V_PdfEngineSvgConvert(V_PdfFileCreateFromPath(page.c_str()), 1, nullptr, nullptr, svg.c_str(), 0, 72,
                                     72, 2, nullptr));
  EXPECT_EQ(0, pdf_fixtures::RunCommand("xmllint --noout '" + svg + "' 2>/dev/null"));
  // The script's path comes from the environment. Stopping when it is unset matters, as a null
  // pointer must not be added to a string.
  const char* checker = getenv("VK_PDF_SVG_CHECK_SCRIPT");
  ASSERT_NE(nullptr, checker);
  FILE* pipe = popen((std::string("/usr/bin/python3 '") + checker + "' '" + page + "' 72 - '" + svg +
                      "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  double precision = 0, recall = 0, f1 = 0, ssim = 0;
  // The result is 4 only if all four numbers were read, so a script that failed or printed nothing
  // is caught after the pipe is closed.
  const int got = fscanf(pipe, "%lf %lf %lf %lf", &precision, &recall, &f1, &ssim);
  pclose(pipe);
  ASSERT_EQ(4, got);
  // The first bound is for the text found on the page, the second for the likeness of the two
  // pictures.
  EXPECT_GE(f1, 0.98);
  EXPECT_GE(ssim, 0.9);
}

// Covers the object limit, both resolutions, error codes and a document kept open by the caller.
TEST_F(EngineObjects, SvgLimitsAndFailures) {
  const std::string svg = pdf_fixtures::ScratchDir() + "/eleven.svg";
  // Removes what an earlier run left, so that the file's absence below says something about this
  // call.
  remove(svg.c_str());
  // The limit of 10 refuses the page and 11 lets it through; 0, used in other calls, sets no
  // limit.
  EXPECT_EQ(VK_ERR_USER_ABORT, V_PdfEngineSvgConvert(ObjectFile("eleven.pdf"), 1, nullptr, nullptr, svg.c_str(), 10,
                                                     72, 72, 0, nullptr));
  struct stat st;
  EXPECT_NE(0, stat(svg.c_str(), &st)) << "no file for a refused page";
  EXPECT_EQ(1, V_PdfEngineSvgConvert(ObjectFile("eleven.pdf"), 1, nullptr, nullptr, svg.c_str(), 11, 144, 72, 0,
                                     nullptr));
  ASSERT_EQ(0, stat(svg.c_str(), &st));
  // The pattern leaves out the closing quote, so a width written with decimals matches as well.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("grep -q 'width=\"600' '" + svg + "'"));
  // Both resolutions reach the header.
  EXPECT_EQ(0, pdf_fixtures::RunCommand("grep -q 'DpiX=\"144\" DpiY=\"72\"' '" + svg + "'"));
  // A page beyond the document is a failure, not 0.
  EXPECT_EQ(VK_ERR_PDF_NO_PAGES, V_PdfEngineSvgConvert(ObjectFile("eleven.pdf"), 5, nullptr, nullptr, svg.c_str(), 0,
                                                        72, 72, 0, nullptr));
  EXPECT_EQ(VK_ERR_FILE_CREATE, V_PdfEngineSvgConvert(ObjectFile("eleven.pdf"), 1, nullptr, nullptr,
                                                       "/nonexistent-dir/x.svg", 0, 72, 72, 0, nullptr));
  // A kept document serves the conversion and stays open.
  PdfEngineDocument* kept = nullptr;
  int32_t bpp = 0, pages = 0;
  double w = 0, h = 0;
  // Opens the document and hands it out through kept, which makes the test its owner.
  ASSERT_EQ(1, V_PdfEngineGetInfo(ObjectFile("eleven.pdf"), 1, &bpp, &pages, &w, &h, nullptr, nullptr, nullptr, &kept,
                                  nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(1, V_PdfEngineSvgConvert(ObjectFile("eleven.pdf"), 1, nullptr, nullptr, svg.c_str(), 0, 72, 72, 0, kept));
  // The conversion must leave the kept document open, since freeing it is the caller's part, done
  // on the next line.
  EXPECT_NE(nullptr, kept->document);
  V_PdfEngineFreeDocument(kept);
}

}  // namespace engine_objects_test
