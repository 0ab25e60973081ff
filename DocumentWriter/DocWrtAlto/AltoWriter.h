// ALTO XML (version 4) writer: the document is built as an XML tree and
// written once, when it is finished, through the kernel's redirected output.
#ifndef VK_DOCWRTALTO_ALTOWRITER_H
#define VK_DOCWRTALTO_ALTOWRITER_H

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "DocWrt/TxtOrg.h"
#include "DocWrt/WriterMeasure.h"
#include "vkdocwrt.h"
#include "vkkrn_io.h"

namespace vkdrw {
class Engine;
}

struct AltoTextStyle {
  char id[80];
  char family[128];
  int32_t type;   // 0 serif, 1 sans-serif
  int32_t width;  // 0 proportional, 1 fixed
  float size;     // points
  uint32_t flags; // 1 bold, 2 italics, 4 superscript, 8 subscript, 0x20 underline
};

struct AltoBox {
  double left, top, width, height;
};

class ALTOWriter {
 public:
  explicit ALTOWriter(bool measure);
  ~ALTOWriter();
  ALTOWriter(const ALTOWriter&) = delete;
  ALTOWriter& operator=(const ALTOWriter&) = delete;

  int BeginDocument(const char* fileName, const DOCWRTALTOXMLOPTIONS* options, bool ocr);
  // Sizes and print area in output units.
  int BeginPage(double width, double height, const AltoBox* printArea);
  int BeginTextBlock(uint32_t width, uint32_t height, uint32_t left, uint32_t top, const char* language);
  int BeginTextBlock();
  int TextLine(const AltoBox& box);
  int String(const char* styleId, const char* text, size_t length, const char* wordConfidence,
             const char* charConfidences, const AltoBox& box, int rotation, pugi::xml_node* out);
  int Space(const AltoBox& box);
  int Style(const AltoTextStyle& values, const AltoTextStyle** out);
  int EndPage();
  int Finish(bool save);

  // Pixel value v at resolution r in output units.
  double Convert(double v, double r) const;
  double ConvertX(double v) const { return Convert(v, xResolution); }
  double ConvertY(double v) const { return Convert(v, yResolution); }

  uint32_t Flags() const { return options_.uFlags; }
  bool PlainText() const { return (options_.uFlags & DOCWRT_ALTOXML_PlainText) != 0; }
  bool IsOpen() const { return handle_ != -1; }
  bool PageOpen() const { return pageOpen_; }

  // Closes the open text line: drops it when it holds no String.
  void CloseTextLine(const AltoBox* box);
  void SetBlockBox(const AltoBox& box);
  pugi::xml_node CurrentBlock() const { return block_; }
  pugi::xml_node CurrentLine() const { return line_; }

  TxtOrg horizontal;
  TxtOrg rotated;
  double xResolution = 150;
  double yResolution = 150;
  double pageWidth = 1;
  double pageHeight = 1;
  vkdrw::Engine* engine = nullptr;
  MeasureFontCache fonts;
  bool measure;

 private:
  void Reset();
  const char* Number(double value);
  pugi::xml_node Append(pugi::xml_node parent, const char* name);
  void SetBox(pugi::xml_node node, const AltoBox& box);

  DOCWRTALTOXMLOPTIONS options_{};
  int32_t unit_ = 0;
  VKRHANDLE handle_ = -1;
  pugi::xml_document document_;
  pugi::xml_node styles_, layout_, printSpace_, block_, line_;
  bool indent_ = false;
  bool ocr_ = false;
  bool pageOpen_ = false;
  bool lineHasString_ = false;
  bool lastWasSpace_ = false;
  std::vector<AltoTextStyle> styleTable_;
  uint32_t nextStyle_ = 0, nextPage_ = 0, nextPhysical_ = 0, nextBlock_ = 0, nextLine_ = 0, nextString_ = 0,
           nextSpace_ = 0;
  char number_[64];
};

// Language code of a language identifier, or null when it has none.
const char* AltoLanguageCode(int32_t identifier);

// Writes the items of one organiser as a text block (writer operations).
int AltoWriteItems(ALTOWriter* writer, TxtOrg* items);

#endif
