// Makes a recognised page for the demo and the vkdoc tests: a few lines of
// text drawn with Liberation Sans into a kernel bitmap, saved as an
// intermediate OCR document whose page carries that bitmap and the same
// words with their boxes, as a recognition engine would have found them.
//
// usage: vkdoc_make_ocr_sample OUT.vkd
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vkbitmap.h"
#include "vkdocwrt.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace {

// Text goes through the drawing engine into the bitmap, and the boxes are then read back from the
// pixels, so they match what was really painted. main owns the bitmap and the character lines for
// the whole run; DrawPage fills both, and WriteDocument builds page records that point into them.
// DrawPage must therefore succeed first, and it leaves each line with at least one character.
// Helpers hand back 0 or the exit code 1, with the message already printed by Fail.
constexpr int kDpi = 150;
constexpr int kWidth = 1240;  // 8.27 x 4 inches
constexpr int kHeight = 600;
constexpr double kPointSize = 16;
constexpr int kLeft = 90;
constexpr int kTop = 80;
constexpr int kLineStep = 70;
constexpr const char* kFace = "Liberation Sans";

const char* const kLines[] = {
    "Searchable PDF from the vkdoc writer",
    "The quick brown fox jumps over the lazy dog.",
    "Invoice 2026-0417 total 1234.56 EUR",
};

struct EngineDeleter {
  void operator()(vkdrw::Engine* e) const { V_Drw_Destroy(e); }
};
using EnginePtr = std::unique_ptr<vkdrw::Engine, EngineDeleter>;

struct OwnedBitmap {
  // Zeroed at the start, so Data stays null and the destructor has nothing to free until a bitmap
  // has been created.
  BITMAPHANDLE h{};
  ~OwnedBitmap() {
    if (h.Data) V_FreeBitmap(&h);
  }
};

struct OwnedLd {
  DocumentWriterLD* p = nullptr;
  ~OwnedLd() {
    if (p) V_DocWriter_DestroyLDObject(p);
  }
};

// Assumes three bytes per pixel and does no range check; InkBox clips the coordinates first. One
// channel below 128 is enough, so an antialiased edge of grey 100 counts as ink and one of grey
// 200 does not.
bool Ink(const BITMAPHANDLE& b, int x, int y) {
  const uint8_t* p = b.Data + static_cast<size_t>(y) * b.BytesPerLine + static_cast<size_t>(x) * 3;
  return p[0] < 128 || p[1] < 128 || p[2] < 128;
}

// The ink inside [x0, x1) x [y0, y1); false when there is none.
bool InkBox(const BITMAPHANDLE& b, int x0, int y0, int x1, int y1, VK_RECT* box) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, static_cast<int>(b.Width)), y1 = std::min(y1, static_cast<int>(b.Height));
  bool any = false;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (!Ink(b, x, y)) continue;
      // The first ink pixel seeds the box, since the caller's values may be anything. Right and
      // bottom are exclusive: a single pixel at (5, 7) gives {5, 7, 6, 8}. With no ink the box is
      // left untouched.
      if (!any) *box = {x, y, x + 1, y + 1};
      box->left = std::min(box->left, x), box->top = std::min(box->top, y);
      box->right = std::max(box->right, x + 1), box->bottom = std::max(box->bottom, y + 1);
      any = true;
    }
  return any;
}

int Fail(const char* what, int status) {
  std::fprintf(stderr, "vkdoc_make_ocr_sample: %s failed (status %d)\n", what, status);
  return 1;
}

using Line = std::vector<LdCharacterRecord>;

// Draws the lines and collects one character record per character, word,
// line and zone ends marked as the recognition engine marks them.
int DrawPage(BITMAPHANDLE* bitmap, std::vector<Line>* lines) {
  vkdrw::Engine* raw = nullptr;
  // The V_Drw and engine calls report success as 1, unlike the bitmap and writer calls, which are
  // compared with VK_SUCCESS.
  int st = V_Drw_FromBitmap(vkdrw::EngineKindRaster, &raw, bitmap);
  if (st != 1) return Fail("drawing engine", st);
  EnginePtr engine(raw);
  engine->SetDpi(kDpi);
  engine->SetRenderingHint(vkdrw::TextHintAntiAlias);
  const vkdrw::Color white{255, 255, 255, 255};
  const vkdrw::Color black{255, 0, 0, 0};
  engine->Clear(&white);
  vkdrw::Font* font = nullptr;
  st = engine->CreateFont(&font, nullptr, kFace, 0, kPointSize);
  if (st != 1) return Fail("font", st);
  vkdrw::SolidBrush* brush = nullptr;
  st = engine->CreateSolidBrush(&brush, &black);
  // The engine is released by its smart pointer, but the font and brush are not, so each exit
  // after their creation has to dispose of them by hand.
  if (st != 1) return engine->DisposeObject(font), Fail("brush", st);
  // 16 points at 150 dpi are 33.3 pixels, times 1.3 is 43.3, cut to 43. That stays below
  // kLineStep, so the ink search for one line never reaches the next.
  const int lineHeight = static_cast<int>(kPointSize * kDpi / 72 * 1.3);
  int status = 0;
  for (size_t l = 0; l < sizeof kLines / sizeof *kLines && !status; ++l) {
    const std::string line = kLines[l];
    lines->emplace_back();
    Line* chars = &lines->back();
    const int top = kTop + static_cast<int>(l) * kLineStep;
    const vkdrw::PointD origin{static_cast<double>(kLeft), static_cast<double>(top)};
    // The whole line is drawn before its characters are measured, because InkBox below needs the
    // finished pixels.
    st = engine->DrawStringAt(line.c_str(), static_cast<int32_t>(line.size()), font, brush, &origin, nullptr);
    if (st != 1) {
      status = Fail("drawing text", st);
      break;
    }
    // Each character's column range from the advances of the line's
    // prefixes, narrowed to its ink.
    double before = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      double size[2] = {0, 0};
      st = engine->MeasureString(line.c_str(), static_cast<int32_t>(i + 1), font, size);
      if (st != 1) {
        status = Fail("measuring text", st);
        break;
      }
      // The start is rounded down and the end to the nearest pixel. With advances 10.7 and 20.6
      // the range is columns 100 to 111, and the next character starts at 110, so neighbours can
      // share a column.
      const int x0 = kLeft + static_cast<int>(before), x1 = kLeft + static_cast<int>(size[0] + 0.5);
      // Updated before the space test, so that a space still moves the next character along.
      before = size[0];
      if (line[i] == ' ') {
        // Spaces get no record of their own; the character before them carries the word end
        // instead.
        if (!chars->empty()) chars->back().Positions |= 4u;  // word end
        continue;
      }
      LdCharacterRecord c;
      // Clears Positions too, which the end marks are later ORed into.
      std::memset(&c, 0, sizeof c);
      c.uStructSize = sizeof c;
      c.Code = static_cast<unsigned char>(line[i]);
      // Without ink the full cell is used, at least one pixel wide.
      if (!InkBox(*bitmap, x0, top, std::max(x1, x0 + 1), top + lineHeight, &c.Bounds))
        c.Bounds = {x0, top, std::max(x1, x0 + 1), top + lineHeight};
      c.FontSize = static_cast<float>(kPointSize);
      c.Color = 0;
      c.FontIndex = 0;
      chars->push_back(c);
    }
    if (chars->empty()) {
      status = Fail("drawing text", VK_ERR_NO_BITMAP_DATA);
      break;
    }
    chars->back().Positions |= 4u | 1u | 2u | 8u;  // word, line, paragraph and zone end
  }
  engine->DisposeObject(brush);
  engine->DisposeObject(font);
  return status;
}

// One text zone per line, each with its own character list.
int WriteDocument(const char* path, BITMAPHANDLE* bitmap, std::vector<Line>& lines) {
  std::vector<LdZoneItem> zones(lines.size());
  std::vector<LdCharacterList> lists(lines.size());
  uint32_t charBlockBytes = 4;
  for (size_t l = 0; l < lines.size(); ++l) {
    LdZoneItem& zone = zones[l];
    std::memset(&zone, 0, sizeof zone);
    zone.Zone.uStructSize = sizeof zone.Zone;
    zone.Zone.Id = static_cast<int32_t>(l);
    std::snprintf(zone.Zone.Name, sizeof zone.Zone.Name, "Line %zu", l + 1);
    // Starts from a real character box, as a zeroed one would pull left and top to 0. front()
    // relies on the line not being empty.
    zone.Zone.Bounds = lines[l].front().Bounds;
    for (const LdCharacterRecord& c : lines[l]) {
      zone.Zone.Bounds.left = std::min(zone.Zone.Bounds.left, c.Bounds.left);
      zone.Zone.Bounds.top = std::min(zone.Zone.Bounds.top, c.Bounds.top);
      zone.Zone.Bounds.right = std::max(zone.Zone.Bounds.right, c.Bounds.right);
      zone.Zone.Bounds.bottom = std::max(zone.Zone.Bounds.bottom, c.Bounds.bottom);
    }
    zone.Zone.ZoneType = 0;  // flowing text
    zone.Zone.BackColor = 0xFFFFFF;
    zone.Zone.ViewPerspective = 1;
    // Borrows the line's storage, so the lines must not change until WritePage has returned.
    lists[l] = {static_cast<uint32_t>(lines[l].size()), lines[l].data()};
    // Four bytes per list plus its records, on top of the initial four. The three sample lines
    // hold 31, 36 and 31 characters, giving 16 bytes plus 98 records.
    charBlockBytes += static_cast<uint32_t>(4 + sizeof(LdCharacterRecord) * lines[l].size());
  }
  std::vector<uint32_t> fonts(LD_FONTNAME_CHARS, 0);
  // One character per 32-bit slot; the zeros already in the vector end the name. There is no
  // length check, so kFace must be shorter than LD_FONTNAME_CHARS.
  for (size_t k = 0; kFace[k]; ++k) fonts[k] = static_cast<unsigned char>(kFace[k]);

  LdPageRecord page;
  std::memset(&page, 0, sizeof page);
  page.Info = {sizeof(LdEntryInfo), 0, LD_ENTRY_OCRPAGE, kWidth, kHeight, kDpi, kDpi};
  page.bRecognized = 1;
  page.pBitmap = bitmap;
  page.nZoneCount = static_cast<uint32_t>(zones.size());
  page.pZones = zones.data();
  page.nCharListCount = static_cast<uint32_t>(lists.size());
  page.pCharLists = lists.data();
  page.nFontCount = 1;
  page.pFontNames = fonts.data();
  page.uZoneBlockBytes = static_cast<uint32_t>(4 + (sizeof(LdZoneRecord) + 4) * zones.size());
  page.uCharBlockBytes = charBlockBytes;
  page.uFontBlockBytes = 4 + 512;
  page.uPageFlags = 0x08 | 0x10;  // a space at each word end; text on its base line
  page.BackgroundColor = 0xFFFFFF;

  // The result is ignored because the file need not exist yet. An older file at this path is gone
  // even if a later step fails.
  std::remove(path);
  OwnedLd doc;
  int st = V_DocWriter_CreateLDObject(&doc.p);
  if (st != VK_SUCCESS) return Fail("document object", st);
  st = doc.p->Open(path, 0, 0);
  if (st != VK_SUCCESS) return Fail(("creating " + std::string(path)).c_str(), st);
  st = doc.p->WritePage(&page);
  // Closed before the status is examined, so that the failure branch deletes a file that is no
  // longer open.
  doc.p->Close();
  if (st != VK_SUCCESS) {
    std::remove(path);
    return Fail("writing the page", st);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vkdoc_make_ocr_sample OUT.vkd\n");
    return 2;
  }
  OwnedBitmap bitmap;
  int st = V_CreateBitmap(&bitmap.h, sizeof bitmap.h, VK_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, VK_ORDER_BGR,
                          nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
  if (st != VK_SUCCESS) return Fail("bitmap", st);
  // The same resolution as the engine and the page record, so that pixel boxes and point sizes
  // agree.
  bitmap.h.XResolution = kDpi;
  bitmap.h.YResolution = kDpi;
  std::vector<Line> lines;
  if (const int code = DrawPage(&bitmap.h, &lines)) return code;
  if (const int code = WriteDocument(argv[1], &bitmap.h, lines)) return code;
  std::printf("%s: one recognised page, %zu lines of text\n", argv[1], lines.size());
  return 0;
}
