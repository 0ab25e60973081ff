/*
 * Replays a finished document model into the builder held in the document, as a strict sequence of
 * begin, fill and end calls. RtfDocCore_Emit leads to EmitDocument, which sets up the first
 * section with its headers and footers and then walks the body; tables recurse into their cells,
 * paragraphs go run by run, and runs become text, tabs or images. The shared cursor docCoreSection
 * moves on at section breaks, and picture positions and tabs read the page size of the section it
 * points to. RTF_DC_TRY passes a failed status up and so ends the walk.
 */
#include "RtfDocCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "DrawPicture.h"
#include "RtfPictures.h"
#include "RtfDrawing.h"
#include "RtfFields.h"
#include "RtfLists.h"
#include "RtfMemory.h"
#include "RtfStrings.h"
#include "RtfTables.h"
#include "RtfText.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace rtf_doccore_detail {

// A twip is a twentieth of a point: dividing by this gives inches, and multiplying that by 72
// gives points.
constexpr double kTwipsPerInch = 1440.0;

// Returns from the enclosing function on failure, so it must not be used while something still has
// to be released; AddPicture keeps a status variable for that reason. The do/while form makes it
// one statement, so it can follow an `if` without braces.
#define RTF_DC_TRY(call)                  \
  do {                                    \
    const int st_ = (call);               \
    if (st_ != VK_SUCCESS) return st_;    \
  } while (0)

// A cursor outside the array falls back to the first section; null comes back only when the
// document has no sections.
const RtfSection* CurrentSection(const RtfDocument* d) {
  if (!d->sections || d->sectionCount <= 0) return nullptr;
  int32_t i = d->docCoreSection;
  if (i < 0 || i >= d->sectionCount) i = 0;
  return &d->sections[i];
}

bool EmptyParagraph(const RtfContentItem& item) {
  return item.kind == kRtfItemParagraph && (!item.paragraph || item.paragraph->runCount <= 0);
}

// `capacity` must be at least 1, since the closing zero is written in every case. `name` needs no
// closing zero of its own; `length` bounds the reading.
void CopyName(char* out, size_t capacity, const char* name, size_t length) {
  // At most 31 characters, never a cut UTF-8 sequence.
  size_t n = 0, chars = 0;
  while (n < length && chars < 31 && n + 1 < capacity) {
    size_t step = 1;
    // The lead byte gives the length of the sequence, and one that does not fit whole is left out.
    // With capacity 32 and 30 bytes copied, a three-byte character would need 34 with the closing
    // zero, so copying stops at 30.
    const unsigned char c = static_cast<unsigned char>(name[n]);
    if (c >= 0xF0) step = 4;
    else if (c >= 0xE0) step = 3;
    else if (c >= 0xC0) step = 2;
    if (n + step > length || n + step + 1 > capacity) break;
    n += step;
    ++chars;
  }
  std::memcpy(out, name, n);
  out[n] = 0;
}

// Finds the family name as UTF-8. The table holds raw bytes, which are decoded with the page of
// the font's character set, or with the document's page when that is 0. An unknown font or an
// empty name becomes Times New Roman, so the builder always gets a family.
int FontFamily(const RtfDocument* d, int32_t number, DocBuilderTextProps* out) {
  const RtfFont* font = RtfFonts_Find(d->fonts, static_cast<uint32_t>(number));
  const char* name = nullptr;
  size_t length = 0;
  int16_t codePage = 0;
  if (font) {
    codePage = RtfFonts_CodePageOfCharset(font->charset);
    // The stored length is clamped to the array before use, and closing semicolons and blanks are
    // cut afterwards: "Arial; " becomes "Arial".
    if (font->useAltName && font->altNameLength > 0) {
      name = font->altName;
      length = font->altNameLength < sizeof font->altName ? font->altNameLength : sizeof font->altName;
    } else {
      name = font->name;
      length = font->nameLength < sizeof font->name ? font->nameLength : sizeof font->name;
    }
    while (length > 0 && (name[length - 1] == ';' || name[length - 1] == ' ')) --length;
  }
  if (!name || length == 0) {
    std::strcpy(out->family, "Times New Roman");
    return VK_SUCCESS;
  }
  size_t utf8Length = 0;
  char* utf8 = RtfText_DecodeBytes(codePage ? codePage : d->codePage, reinterpret_cast<const uint8_t*>(name),
                                   length, &utf8Length);
  // A null result is reported as a failed memory request; the size given allows three UTF-8 bytes
  // for each input byte and the closing zero.
  if (!utf8) return RtfMem_Failed(length * 3 + 1);
  CopyName(out->family, sizeof out->family, utf8, utf8Length);
  RtfMem_Free(utf8, __LINE__);
  // Decoding or shortening can leave nothing, so the fallback is needed a second time here.
  if (!out->family[0]) std::strcpy(out->family, "Times New Roman");
  return VK_SUCCESS;
}

// The instruction after its opening braces and blanks; null when nothing is left.
const char* InstructionBody(const char* instruction) {
  if (!instruction) return nullptr;
  while (*instruction == '{' || *instruction == ' ') ++instruction;
  return *instruction ? instruction : nullptr;
}

// The reader's underline kinds 1..17 (\ul, \ulw, \uldb, \uld, \ulth, \uldash,
// \uldashd, \uldashdd, \ulwave, \ulthd, \ulthdash, \ulthdashd, \ulthdashdd,
// \ulhwave, \ulldash, \ululdbwave, \ulthldash) as the builder's codes.
int32_t UnderlineCode(int32_t kind) {
  static const int32_t kCodes[18] = {12, 12, 17, 11, 9, 13, 1, 7, 8, 14, 10, 4, 3, 2, 16, 5, 15, 6};
  return kind >= 0 && kind < 18 ? kCodes[kind] : 12;
}

// A shape property's text value by name; null when absent. (The typed
// property record is resolved elsewhere; these few names are read here.)
const char* PropText(const RtfShapeProps& props, const char* name) {
  // Searches from the end, so the last entry wins when a property is written twice. Entries
  // without a text value are passed over, and a missing array starts the loop at -1 and ends it at
  // once.
  for (int32_t i = props.entries ? props.count - 1 : -1; i >= 0; --i)
    if (props.entries[i].value && std::strcmp(props.entries[i].name, name) == 0) return props.entries[i].value;
  return nullptr;
}

// The fallback stands for an absent property only; text that does not start with a number reads as
// 0.
int64_t PropInt(const RtfShapeProps& props, const char* name, int64_t fallback) {
  const char* text = PropText(props, name);
  return text ? std::strtoll(text, nullptr, 10) : fallback;
}

const RtfPicture* PropPicture(const RtfShapeProps& props, const char* name) {
  for (int32_t i = props.entries ? props.count - 1 : -1; i >= 0; --i)
    if (props.entries[i].picture && std::strcmp(props.entries[i].name, name) == 0) return props.entries[i].picture;
  return nullptr;
}

// Rotation (degrees) and flips of a picture or shape; a flip mirrors the turn.
void Turn(const RtfShapeProps& props, double* rotation, int32_t* flipH, int32_t* flipV) {
  *rotation = static_cast<double>(PropInt(props, "rotation", 0)) / 65536.0;
  *rotation = std::fmod(*rotation, 360.0);
  // fmod keeps the sign, so a stored -5898240, which is -90 degrees, becomes 270 here.
  if (*rotation < 0) *rotation += 360.0;
  *flipH = PropInt(props, "fFlipH", 0) != 0;
  *flipV = PropInt(props, "fFlipV", 0) != 0;
  // A flipped picture turned by 90 is handled as turned by 270. The test for 0 keeps an unturned
  // picture from becoming one turned by 360, which would count as turned.
  if ((*flipH || *flipV) && *rotation != 0) *rotation = 360.0 - *rotation;
}

// One picture to the builder, rendered again through the host when cropped,
// turned or flipped. Pictures that cannot be read or decoded are left out.
int AddPicture(RtfDocument* d, const RtfPicture* pic, const RtfShapeProps& turnProps, DocBuilderImage image,
               double cropL, double cropT, double cropR, double cropB) {
  // Without a source file there is nothing to read the picture from, so it is left out and the
  // document goes on.
  if (d->docCoreFile < 0) return VK_SUCCESS;
  double rotation = 0;
  int32_t flipH = 0, flipV = 0;
  Turn(turnProps, &rotation, &flipH, &flipV);
  const bool turned = rotation != 0 || flipH || flipV;
  const bool cropped = cropL != 0 || cropT != 0 || cropR != 0 || cropB != 0;
  // Written as a negated comparison so that NaN is refused together with zero and negative sizes;
  // heavy cropping can bring a size to zero or below.
  if (!(image.width > 0) || !(image.height > 0)) return VK_SUCCESS;
  // Kept before the swap below, because the renderer wants the box as it was before turning.
  const double unturnedWidth = image.width, unturnedHeight = image.height;
  // A turn nearer to sideways than upright swaps the box: 2 by 1 inches at 90 degrees takes up 1
  // by 2. Exactly 45 degrees does not swap.
  if (turned && ((rotation > 45 && rotation < 135) || (rotation > 225 && rotation < 315)))
    std::swap(image.width, image.height);
  uint8_t* data = nullptr;
  int64_t length = 0;
  const int read = RtfDrawing_ReadPictureData(static_cast<VKRHANDLE>(d->docCoreFile), const_cast<RtfPicture*>(pic),
                                              &data, &length);
  if (read != VK_SUCCESS || !data || length <= 0) {
    RtfMem_Free(data, __LINE__);
    // Only running out of memory stops the document; any other read failure costs just this
    // picture.
    return read == VK_ERR_NO_MEMORY ? read : VK_SUCCESS;
  }
  image.bytes = data;
  image.size = static_cast<uint64_t>(length);
  // Zeroed so that the release at the end is valid even when nothing was rendered.
  DrawPictureInfo rendered;
  std::memset(&rendered, 0, sizeof rendered);
  int status = VK_SUCCESS;
  if (cropped || turned) {
    const FilterInfoRecord* host = d->infoRecord;
    // Rotation, flips and crop are worked into new picture data here, so the builder receives a
    // finished picture and is told only its box.
    rendered.rotation = rotation;
    rendered.mirror = flipH;
    rendered.flip = flipV;
    rendered.cropLeft = cropL;
    rendered.cropTop = cropT;
    rendered.cropRight = cropR;
    rendered.cropBottom = cropB;
    // The picture is rendered at its unturned box; the service turns the box with it.
    rendered.width = unturnedWidth;
    rendered.height = unturnedHeight;
    rendered.resolution = 150;
    const int loaded = host ? DrawObjs_LoadPicture(host->LoadFromMemory, host->GetService, data,
                                                   static_cast<uint64_t>(length), &rendered)
                            : VK_ERR_NOT_AVAILABLE;
    // Without the host's picture service the altered picture is left out.
    image.bytes = loaded == VK_SUCCESS && rendered.handle ? static_cast<const uint8_t*>(WinGlobalLock(rendered.handle))
                                                          : nullptr;
    image.size = image.bytes ? rendered.dataSize : 0;
  }
  // The status is kept instead of returned at once, so that both releases below still run. They
  // have to come after this call, because image.bytes points into one of the two buffers.
  if (image.bytes && image.size > 0) status = d->builder.AddImage(&image);
  DrawObjs_FreePictureHandle(&rendered);
  RtfMem_Free(data, __LINE__);
  return status;
}

// Share of the picture cut off on one side: 360 twips of a 1440 twip goal give 0.25. A goal of 0
// would divide by zero and counts as no crop.
double Fraction(int32_t crop, int32_t goal) { return goal != 0 ? static_cast<double>(crop) / goal : 0; }

// A picture marked as a standard horizontal rule becomes a line and its image data is never read.
// Both properties must be 1; otherwise it goes out as an inline image.
int EmitPicture(RtfDocument* d, const RtfPicture* pic) {
  if (PropInt(pic->props, "fHorizRule", 0) == 1 && PropInt(pic->props, "fStandardHR", 0) == 1)
    return d->builder.AddHorzLine();
  // A scale of 0 is taken as not given and means 100 percent.
  const double scaleX = pic->picscalex ? pic->picscalex : 100, scaleY = pic->picscaley ? pic->picscaley : 100;
  const double cropL = Fraction(pic->piccropl, pic->picwgoal), cropR = Fraction(pic->piccropr, pic->picwgoal);
  const double cropT = Fraction(pic->piccropt, pic->pichgoal), cropB = Fraction(pic->piccropb, pic->pichgoal);
  DocBuilderImage image;
  std::memset(&image, 0, sizeof image);
  // The crop comes off before scaling: a goal of 2880 twips with 360 cut on either side at 50
  // percent gives 2160 * 0.5 / 1440 = 0.75 inches.
  image.width = (pic->picwgoal - pic->piccropl - pic->piccropr) * scaleX / 100.0 / kTwipsPerInch;
  image.height = (pic->pichgoal - pic->piccropt - pic->piccropb) * scaleY / 100.0 / kTwipsPerInch;
  return AddPicture(d, pic, pic->props, image, cropL, cropT, cropR, cropB);
}

// A picture frame (shape type 75) at its anchored position.
int EmitPictureFrame(RtfDocument* d, const RtfShape* shape) {
  // Without a picture in "pib", or without a section to take margins from, nothing is emitted and
  // the walk goes on.
  const RtfPicture* pic = PropPicture(shape->props, "pib");
  if (!pic) return VK_SUCCESS;
  const RtfSection* section = CurrentSection(d);
  if (!section) return VK_SUCCESS;
  const RtfSectionProps& g = section->props;
  const double L = g.marginLeft, R = g.marginRight, W = g.pageWidth, T = g.marginTop, B = g.marginBottom,
               H = g.pageHeight;
  // Absolute values, so edges given in reverse order still give a positive size.
  const double w = std::abs(shape->shpright - shape->shpleft), h = std::abs(shape->shpbottom - shape->shptop);
  DocBuilderImage image;
  std::memset(&image, 0, sizeof image);
  image.width = w / kTwipsPerInch;
  image.height = h / kTwipsPerInch;
  image.anchored = 1;
  // Horizontal: by posh (0 absolute, 1 left, 2 centre, 3 right) and posrelh
  // (0 margin, 1 page, 2 column, 3 character).
  const char* poshText = PropText(shape->props, "posh");
  // -1 marks an absent property, which must differ from a written 0: only when it is absent does
  // the shape's own shpbx decide.
  const int64_t posh = poshText ? std::strtoll(poshText, nullptr, 10) : -1;
  const int64_t relh = PropInt(shape->props, "posrelh", 2);
  double x = shape->shpleft;
  if (posh < 0) {
    // Offsets from the margin are turned into offsets from the page edge by adding L: 720 with a
    // margin of 1440 gives 2160 twips, 1.5 inches. With shpbx 1 the value is used as it is.
    x = shape->shpbx == 1 ? shape->shpleft : shape->shpleft + L;
  } else if (posh == 0) {
    x = relh == 1 || relh == 3 ? shape->shpleft : shape->shpleft + L;
    image.wrapFirst = relh == 3;
  } else if (posh == 1) {
    x = relh == 1 || relh == 3 ? 0 : L;
    image.wrapFirst = relh == 3;
  } else if (posh == 3) {
    // Right-aligned: a 2880 wide frame on a 12240 page with a right margin of 1440 starts at 12240
    // - 2880 - 1440 = 7920. Relative to a character x is -w, with no page term, and wrapFirst
    // marks such an offset.
    x = relh == 1 ? W - w : relh == 3 ? -w : W - w - R;
    image.wrapFirst = relh == 3;
  } else if (posh == 2) {
    // Centred between the margins: with W 12240, both margins 1440 and w 2880, x is 9360 / 2 -
    // 1440 + 1440 = 4680 twips, 3.25 inches.
    x = relh == 1 ? W / 2 - w / 2 : relh == 3 ? -w / 2 : (W - R - L) / 2 - w / 2 + L;
    image.wrapFirst = relh == 3;
  }
  // Vertical: by posv and posrelv (0 margin, 1 page, 2 paragraph, 3 line).
  const char* posvText = PropText(shape->props, "posv");
  // The vertical rules mirror the horizontal ones, except that two origins, paragraph and line,
  // count as relative; then neither margin nor page height enters y, and wrapSecond is set.
  const int64_t posv = posvText ? std::strtoll(posvText, nullptr, 10) : -1;
  const int64_t relv = PropInt(shape->props, "posrelv", 2);
  const bool relative = relv == 2 || relv == 3;
  double y = shape->shptop;
  if (posv < 0) {
    y = shape->shpby == 1 ? shape->shptop : shape->shpby == 2 ? shape->shptop : shape->shptop + T;
    // Without posv, shpby 2 takes the place of `relative`: the top stays as stored and is marked
    // as an offset.
    image.wrapSecond = shape->shpby == 2;
  } else if (posv == 0) {
    y = relv == 1 || relative ? shape->shptop : shape->shptop + T;
    image.wrapSecond = relative;
  } else if (posv == 1) {
    y = relv == 1 || relative ? 0 : T;
    image.wrapSecond = relative;
  } else if (posv == 3) {
    // The bottom of the page, of the relative origin or of the text area; the last case also takes
    // off the bottom margin B.
    y = relv == 1 ? H - h : relative ? -h : H - h - B;
    image.wrapSecond = relative;
  } else if (posv == 2) {
    y = relv == 1 ? H / 2 - h / 2 : relative ? -h / 2 : (H - B - T) / 2 - h / 2 + T;
    image.wrapSecond = relative;
  }
  image.x = x / kTwipsPerInch;
  image.y = y / kTwipsPerInch;
  // Shape crops are fixed-point fractions with 16 bits after the point: 16384 is 0.25. They are
  // passed on unchanged, while EmitPicture has to work its fractions out from twips.
  const double cropL = PropInt(shape->props, "cropFromLeft", 0) / 65536.0;
  const double cropT = PropInt(shape->props, "cropFromTop", 0) / 65536.0;
  const double cropR = PropInt(shape->props, "cropFromRight", 0) / 65536.0;
  const double cropB = PropInt(shape->props, "cropFromBottom", 0) / 65536.0;
  return AddPicture(d, pic, shape->props, image, cropL, cropT, cropR, cropB);
}

#include "RtfCheckBoxPictures.inc"

// A FORMCHECKBOX field's picture, inline, as high as a carriage return of
// the run's font (or of \\ffhps with \\ffsize 1).
int AddCheckBox(RtfDocument* d, const RtfCharProps* c, const RtfFieldInst* field) {
  // Only the first entry is consulted. If any link is missing, `values` stays null and the result
  // is an empty box at the run's own font size.
  const RtfFieldEntry* entry = field && field->entries && field->levels > 0 ? &field->entries[0] : nullptr;
  const int16_t* values = entry && entry->hasFormField ? entry->form.values : nullptr;
  RtfCharProps props = *c;
  if (values && values[4] == 1 && values[9] > 0) props.fontSize = values[9];
  // Font sizes are half points: 24 is 12 points, 1/6 inch. This estimate is kept when there is no
  // engine or the measurement below gives nothing usable.
  double side = (props.fontSize > 0 ? props.fontSize : 24) / 2.0 / 72.0;
  vkdrw::Engine* engine = d->layout ? d->layout->engine : nullptr;
  if (engine) {
    DrawFontDesc desc;
    RtfText_MakeFontDesc(&desc, d, &props, 150.0);
    DrawTextSize size{};
    // Measured at 150 units to the inch, so a height of 25 gives 1/6 inch. Zero and non-finite
    // heights are refused, as they would make an unusable image size.
    if (DrawObjs_MeasureText(engine, "\r", 1, &desc, &size) == 1 && size.height > 0 && std::isfinite(size.height))
      side = size.height / 150.0;
  }
  const bool ticked = values && values[10] != 0;
  DocBuilderImage image;
  std::memset(&image, 0, sizeof image);
  image.width = image.height = side;
  // The pictures are static arrays, so nothing is freed after the call.
  image.bytes = ticked ? kRtfCheckBoxTicked : kRtfCheckBoxEmpty;
  image.size = ticked ? sizeof kRtfCheckBoxTicked : sizeof kRtfCheckBoxEmpty;
  return d->builder.AddImage(&image);
}

}  // namespace rtf_doccore_detail
using namespace rtf_doccore_detail;

// Converts twips to inches, 12240 to 8.5. Clearing the record first leaves every field not set
// below at 0.
void RtfDocCore_PageSetup(const RtfSectionProps* g, DocBuilderPageSetup* out) {
  std::memset(out, 0, sizeof *out);
  out->width = g->pageWidth / kTwipsPerInch;
  out->height = g->pageHeight / kTwipsPerInch;
  out->titlePage = g->titlePage ? 1 : 0;
  out->headerDistance = g->headerY / kTwipsPerInch;
  out->footerDistance = g->footerY / kTwipsPerInch;
  out->marginTop = g->marginTop / kTwipsPerInch;
  out->marginBottom = g->marginBottom / kTwipsPerInch;
  out->marginLeft = g->marginLeft / kTwipsPerInch;
  out->marginRight = g->marginRight / kTwipsPerInch;
  out->gutter = g->gutter / kTwipsPerInch;
}

// Fills the whole record from zero, but leaves the list fields to RtfDocCore_EmitParagraph, which
// must set them after this call.
void RtfDocCore_ParagraphProps(const RtfParaProps* p, DocBuilderParagraph* out) {
  std::memset(out, 0, sizeof *out);
  out->spaceAfter = p->spaceAfter / kTwipsPerInch * 72.0;
  out->spaceBefore = p->spaceBefore / kTwipsPerInch * 72.0;
  // The unit depends on the flag: a multiple is stored in 240ths of a line, so 360 gives 1.5
  // lines; otherwise it is a height in twips given in inches, with its sign dropped.
  if (p->lineSpacingMultiple) out->lineSpacing = p->lineSpacing / 240.0;
  else out->lineSpacing = std::abs(static_cast<int32_t>(p->lineSpacing)) / kTwipsPerInch;
  // Model codes: 0 centre, 1 justified, 2 left, 3 right, 4 distributed.
  static const uint32_t kAlign[5] = {1, 3, 0, 2, 4};
  // An alignment outside 0 to 4 becomes 0, the same code as left.
  out->alignment = p->alignment >= 0 && p->alignment < 5 ? kAlign[p->alignment] : 0;
  // The logical indent wins when it is not 0; a logical indent of 0 cannot be told from an absent
  // one and yields to the plain value.
  const int32_t left = p->leftIndentLogical ? p->leftIndentLogical : p->leftIndent;
  const int32_t right = p->rightIndentLogical ? p->rightIndentLogical : p->rightIndent;
  out->indents.left = left / kTwipsPerInch;
  out->indents.right = right / kTwipsPerInch;
  if (p->firstIndent > 0) {
    out->indents.firstLine = p->firstIndent / kTwipsPerInch;
    out->indents.kind = 1;
  } else if (p->firstIndent < 0) {
    // The builder wants the left edge of the first line and the hang as a positive distance: left
    // 720 with first line -360 gives hanging 0.25 and left 0.5 - 0.25 = 0.25 inches.
    const double hanging = -static_cast<int32_t>(p->firstIndent) / kTwipsPerInch;
    out->indents.hanging = hanging;
    out->indents.kind = 2;
    out->indents.left -= hanging;
  }
  const int32_t tabs = p->tabs.stops ? p->tabs.count : 0;
  // Keeps the count between 0 and the size of the record's array; stops past the limit are
  // dropped.
  out->tabCount = tabs < kDocBuilderMaxTabs ? (tabs > 0 ? tabs : 0) : kDocBuilderMaxTabs;
  for (int32_t i = 0; i < out->tabCount; ++i) out->tabs[i] = p->tabs.stops[i].position / kTwipsPerInch;
}

// Does not clear `out` and leaves its family and hyperlink alone, so the caller must zero the
// record first, as RtfDocCore_RunTextProps does.
void RtfDocCore_CharProps(const RtfCharProps* c, DocBuilderTextProps* out) {
  out->bold = c->bold ? 1 : 0;
  out->italic = c->italic ? 1 : 0;
  // Half points become whole points with halves rounded up: 24 gives 12, 21 gives 11.
  out->size = static_cast<uint32_t>(c->fontSize > 0 ? static_cast<int32_t>(c->fontSize * 0.5 + 0.5) : 0);
  out->rightToLeft = c->rtl ? 1 : 0;
  out->color = static_cast<int32_t>(c->color);
  out->colorKind = c->color == 0 ? 1 : 0;
  out->outline = c->outline ? 1 : 0;
  out->emboss = c->emboss ? 1 : 0;
  out->imprint = c->engrave ? 1 : 0;
  out->shadow = c->shadow ? 1 : 0;
  out->caps = c->caps ? 1 : 0;
  out->smallCaps = c->smallCaps ? 1 : 0;
  out->hidden = c->hidden ? 1 : 0;
  out->scale = c->scaleX;
  out->spacing = static_cast<int32_t>(c->expandTwips / kTwipsPerInch);
  if (c->shading != 0) {
    // Shading counts in hundredths of a percent, and a weaker shade moves every channel towards
    // white. With 2500 each channel rises by 255 * 0.75 = 191.25, so black becomes 0xFFBFBFBF;
    // with 10000 the pattern colour stays as it is.
    const double raise = 255.0 * (1.0 - c->shading / 10000.0);
    uint32_t colour = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      double channel = ((c->patternColor >> shift) & 0xFF) + raise;
      // Light colours run past 255 when raised, and a shading above 10000 makes `raise` negative,
      // so both ends are clamped before the channel is packed.
      if (channel > 255) channel = 255;
      if (channel < 0) channel = 0;
      colour |= static_cast<uint32_t>(channel) << shift;
    }
    out->shadingSet = 1;
    out->shadingKind = 1;
    out->shadingColor = static_cast<int32_t>(colour);
  }
  // Where both are set, single strike wins over double, and subscript wins over superscript.
  out->strike = c->strike ? 1 : c->doubleStrike ? 2 : 0;
  out->script = c->subscript ? 2 : c->superscript ? 1 : 0;
  if (c->highlight) {
    out->highlight = 15;
    out->highlightColor = static_cast<int32_t>(c->highlight);
  }
  out->underline = c->underline ? UnderlineCode(c->underlineKind) : 0;
}

// Copies the first quoted text after the keyword: HYPERLINK \l "top" gives "top". Returns 1 only
// when a target was copied. Once the arguments are accepted `out` is emptied, so a later failure
// leaves an empty string.
int RtfDocCore_HyperlinkTarget(const char* instruction, char* out, int32_t capacity) {
  if (!instruction || !out || capacity <= 0) return 0;
  out[0] = 0;
  const char* keyword = std::strstr(instruction, "HYPERLINK");
  if (!keyword) return 0;
  const char* open = std::strchr(keyword + 9, '"');
  if (!open) return 0;
  const char* close = std::strchr(open + 1, '"');
  if (!close) return 0;
  const size_t length = static_cast<size_t>(close - open - 1);
  // A target that is empty, longer than 1023 bytes or too long for `out` is refused, not
  // shortened, as a cut address would lead elsewhere.
  if (length < 1 || length > 1023 || length + 1 > static_cast<size_t>(capacity)) return 0;
  std::memcpy(out, open + 1, length);
  out[length] = 0;
  return 1;
}

// Follows the paragraph's number to the override, from there to the list, and judges by the list's
// first level. A broken chain gives 0, so the paragraph is still emitted as a list item, with type
// 0.
int RtfDocCore_ListKind(const RtfDocument* d, int32_t listId) {
  const RtfListOverride* o = static_cast<const RtfListOverride*>(d->overrides);
  while (o && o->ls != listId) o = o->next;
  if (!o) return 0;
  const RtfList* list = static_cast<const RtfList*>(d->lists);
  while (list && list->listId != o->listId) list = list->nextList;
  if (!list) return 0;
  const RtfListLevel& first = list->levels[0];
  switch (first.format) {
    case 23: {
      // A bullet level without text, or with a character not listed below, gets the general bullet
      // kind 6.
      if (!first.text || first.textLength <= 0) return 6;
      switch (first.text[0]) {
        case 0xF071: return 8;
        case 0xF076: return 7;
        case 0xF0AB: return 10;
        case 0xF0E0: return 9;
        case 0xF0D8: return 11;
        default: return 6;
      }
    }
    case 1:
    case 2: return 4;
    case 3:
    case 4: return 3;
    case 22: return 5;
    // Only format 0 goes on past the switch, because there the text after the number decides the
    // kind.
    case 0: break;
    default: return 0;
  }
  // Stay inside both the text and the placeholder list.
  int32_t i = 0;
  // `numbers` holds the 1-based positions of number placeholders in the level text. The loop steps
  // over placeholders at the very start: text {placeholder, ')'} with numbers {1} stops at i = 1,
  // finds ')' and gives 1. For "(1)" the placeholder is at position 2, so i stays 0 and the test
  // fails.
  const int32_t numbers = first.numbers ? first.numberCount : 0;
  while (i < numbers && i < first.textLength && first.numbers[i] == i + 1) ++i;
  if (first.text && i < first.textLength && first.text[i] == ')') return 1;
  // The second level is looked at only for a list that is not simple; if it also has format 0, the
  // kind is 2.
  if (list->simple) return 0;
  return list->levels[1].format == 0 ? 2 : 0;
}

// Sets the run's properties in the builder and, for runs in a field's result, first adds what the
// field itself shows. RtfDocCore_EmitRun must have called NewTextProps before this and calls
// ApplyTextProps after it.
int RtfDocCore_RunTextProps(RtfDocument* d, const RtfCharProps* c, int32_t fieldDepth,
                            RtfPendingField* pending) {
  DocCoreBuilder& b = d->builder;
  DocBuilderTextProps props;
  std::memset(&props, 0, sizeof props);
  RtfDocCore_CharProps(c, &props);
  int st = FontFamily(d, c->font, &props);
  if (st != VK_SUCCESS) return st;
  // The field counts only for runs at exactly the depth noted at its start. `pending` may be null,
  // as for an empty paragraph's mark.
  const char* body = pending && pending->active && fieldDepth == pending->level
                         ? InstructionBody(pending->instruction)
                         : nullptr;
  if (body) {
    if (RtfFields_IsFieldKindChecked(body, "HYPERLINK") == 1) {
      // Repeated for every run of the result, as each run carries its own properties. If no target
      // is found, the hyperlink stays the empty string set by the memset.
      RtfDocCore_HyperlinkTarget(body, props.hyperlink, sizeof props.hyperlink);
    } else if (pending->added) {
      // A field's check box or symbol goes out once, not once per result run.
    } else if (RtfFields_IsFieldKindChecked(body, "FORMCHECKBOX") == 1) {
      pending->added = 1;
      RTF_DC_TRY(AddCheckBox(d, c, pending->field));
    } else if (RtfFields_IsFieldKindChecked(body, "SYMBOL") == 1) {
      pending->added = 1;
      int32_t code = 0, size = 0;
      // Stays in force when the instruction names no font.
      char font[32] = "Webdings";
      if (RtfFields_ParseSymbolChecked(body, static_cast<int32_t>(std::strlen(body)), &code, font, &size) == 1 &&
          code > 0) {
        DocBuilderTextProps symbol = props;
        font[sizeof font - 1] = 0;
        CopyName(symbol.family, sizeof symbol.family, font, std::strlen(font));
        if (size > 0) symbol.size = static_cast<uint32_t>(size);
        char utf8[8] = {};
        // Sixteen bits need at most three UTF-8 bytes, so the zeroed buffer always ends in a zero.
        RtfText_EncodeUtf8(static_cast<uint32_t>(code) & 0xFFFF, utf8);
        // The symbol is added under its own font and size; the SetTextProps call at the end then
        // puts the run's properties back for the text that follows.
        RTF_DC_TRY(b.SetTextProps(&symbol));
        RTF_DC_TRY(b.AddText(utf8));
      }
    }
  }
  return b.SetTextProps(&props);
}

// Emits one run between NewTextProps and ApplyTextProps. `pending` is how a field start reaches
// later runs: that run fills it, runs of the result read it, and the field end clears it.
int RtfDocCore_EmitRun(RtfDocument* d, const RtfParagraph* paragraph, int32_t index, RtfPendingField* pending) {
  DocCoreBuilder& b = d->builder;
  const RtfRun& run = paragraph->runs[index];
  RTF_DC_TRY(b.NewTextProps());
  RTF_DC_TRY(RtfDocCore_RunTextProps(d, &run.charProps, run.fieldDepth, pending));
  switch (run.kind) {
    case kRtfRunText:
      if (run.text && run.text->utf8 && run.text->length > 0) RTF_DC_TRY(b.AddText(run.text->utf8));
      break;
    case kRtfRunObject: {
      const auto* object = static_cast<const RtfDrawingObject*>(run.object);
      // Kind 0 is an inline picture, kind 1 a shape. Of the shapes only type 75 goes out; the type
      // is looked up under both spellings, and -1 stands for neither.
      if (object && object->kind == 0 && object->picture) {
        RTF_DC_TRY(EmitPicture(d, object->picture));
      } else if (object && object->kind == 1 && object->shape && PropInt(object->shape->props, "shapeType", PropInt(object->shape->props, "shapetype", -1)) == 75) {
        RTF_DC_TRY(EmitPictureFrame(d, object->shape));
      }
      break;
    }
    case kRtfRunFieldStart: {
      const auto* field = static_cast<const RtfFieldInst*>(run.field);
      pending->active = field ? 1 : 0;
      pending->field = field;
      pending->instruction = field ? field->instruction : nullptr;
      // Runs of the result lie one level deeper than the start run, and RtfDocCore_RunTextProps
      // compares with this level.
      pending->level = run.fieldDepth + 1;
      pending->added = 0;
      break;
    }
    case kRtfRunLineBreak: RTF_DC_TRY(b.AddText("\n")); break;
    case kRtfRunTab: {
      const RtfSection* section = CurrentSection(d);
      // Width between the margins, 12240 - 1440 - 1440 = 9360 twips on a common page. Tabs are
      // left out when it is 100 or less, or when there is no section.
      const int64_t width = section ? static_cast<int64_t>(section->props.pageWidth) - section->props.marginLeft -
                                          section->props.marginRight
                                    : 0;
      if (width > 100) {
        // A zero-width space (U+200B) goes first, so that the paragraph does not open with a bare
        // tab.
        if (index == 0) RTF_DC_TRY(b.AddText("\xE2\x80\x8B"));
        RTF_DC_TRY(b.AddTab());
      }
      break;
    }
    case kRtfRunFieldEnd: std::memset(pending, 0, sizeof *pending); break;
    default: break;
  }
  return b.ApplyTextProps();
}

// Body text comes through here as well, with row and column 0; the paragraph goes to whatever
// table the builder has current.
int RtfDocCore_EmitParagraph(RtfDocument* d, const RtfParagraph* paragraph, int32_t row, int32_t column) {
  DocCoreBuilder& b = d->builder;
  RTF_DC_TRY(b.NewCellParagraph(b.GetCurrentTable(), row, column));
  DocBuilderParagraph props;
  RtfDocCore_ParagraphProps(&paragraph->props, &props);
  if (paragraph->props.hasList) {
    const int kind = RtfDocCore_ListKind(d, paragraph->props.listOverride);
    if (kind < 0) return kind;
    props.listFlag = 1;
    props.listLevel = paragraph->props.listLevel;
    // The id passed on is the override's number, not the list's, so two overrides of one list stay
    // separate lists.
    props.listId = paragraph->props.listOverride;
    props.listType = kind;
  }
  RTF_DC_TRY(b.SetParagraphProps(&props));
  // Starts empty for each paragraph, so a field left open does not reach into the next one.
  RtfPendingField pending;
  std::memset(&pending, 0, sizeof pending);
  for (int32_t i = 0; i < paragraph->runCount; ++i) RTF_DC_TRY(RtfDocCore_EmitRun(d, paragraph, i, &pending));
  if (paragraph->runCount <= 0) {
    // An empty paragraph keeps the font of its mark.
    RtfCharProps mark = d->defaultCharProps;
    // Only these five properties come from the mark; the rest are the document's defaults. A mark
    // without a size keeps the default size.
    mark.font = paragraph->markProps.font;
    if (paragraph->markProps.fontSize > 0) mark.fontSize = paragraph->markProps.fontSize;
    mark.bold = paragraph->markProps.bold;
    mark.italic = paragraph->markProps.italic;
    mark.underline = paragraph->markProps.underline;
    RTF_DC_TRY(b.NewTextProps());
    RTF_DC_TRY(RtfDocCore_RunTextProps(d, &mark, -1, nullptr));
    RTF_DC_TRY(b.ApplyTextProps());
  }
  return b.EndParagraph();
}

namespace rtf_doccore_detail {

// One visible cell placed on the table's common column grid. The pointer leads into the model,
// which must outlive the grid.
struct GridCell {
  int32_t merge;  // 0 none, 1 last of a vertical merge, 2 inside one, 3 its start
  // `first` is the grid column of the left edge; `span` counts the further columns covered, so 0
  // means a single column.
  int32_t first, span;
  const RtfTableCell* cell;
};

struct GridRow {
  const RtfTableRow* row;
  std::vector<GridCell> cells;
};

// Cell margin by its unit: 3 twips, 2 fiftieths of a percent of the row's value.
double Margin(int16_t value, int16_t unit, double fallback) {
  // In unit 2, 5000 is the whole: 2500 with a row value of 0.1 inch gives 0.05.
  if (unit == 3) return value / kTwipsPerInch;
  if (unit == 2) return value / 5000.0 * fallback;
  return fallback;
}

// Each padding value is followed by its unit, hence index + 1. Left and right fall back to half
// the cell gap, 108 twips giving 0.075 inch; top and bottom fall back to 0.
double RowMargin(const RtfRowProps& r, int index, bool gapDefault) {
  const int16_t unit = r.padding[index + 1];
  if (unit == 3) return r.padding[index] / kTwipsPerInch;
  return gapDefault ? r.gapHalf / kTwipsPerInch : 0;
}

void Border(const RtfBorder& from, DocBuilderBorder* to) {
  // An invisible border leaves the record untouched, so it relies on the caller having zeroed it.
  if (!RtfBorder_Shows(from) || from.width == 0) return;
  to->present = 1;
  to->style = static_cast<uint32_t>(from.style);
  to->color = static_cast<int32_t>(from.color);
  // Border widths are in points: 15 twips give 0.75.
  to->size = from.width / kTwipsPerInch * 72.0;
}

int CellProps(DocCoreBuilder& b, const RtfTableRow& row, const RtfTableCell& cell, int32_t r, int32_t c) {
  DocBuilderCellProps props;
  std::memset(&props, 0, sizeof props);
  props.row = static_cast<uint32_t>(r);
  props.column = static_cast<uint32_t>(c);
  const RtfRowProps& rp = row.rowProps;
  const RtfCellProps& cp = cell.cellDef;
  // Row padding slots: bottom, left, right, top; cell slots: the words'
  // names are swapped for top and left, as Word writes them.
  props.marginTop = Margin(cp.padding[2], cp.padding[3], RowMargin(rp, 6, false));
  props.marginBottom = Margin(cp.padding[4], cp.padding[5], RowMargin(rp, 0, false));
  props.marginLeft = Margin(cp.padding[0], cp.padding[1], RowMargin(rp, 2, true));
  props.marginRight = Margin(cp.padding[6], cp.padding[7], RowMargin(rp, 4, true));
  // The builder's order is top, bottom, left, right.
  Border(cp.borderTop, &props.borders[0]);
  Border(cp.borderBottom, &props.borders[1]);
  Border(cp.borderLeft, &props.borders[2]);
  Border(cp.borderRight, &props.borders[3]);
  // Colour 0 means none was set; opaque black is 0xFF000000 and passes.
  if (cp.patternBackground) {
    props.backgroundSet = 1;
    props.backgroundColor = static_cast<int32_t>(cp.patternBackground);
  }
  return b.SetCellProps(&props);
}

}  // namespace rtf_doccore_detail
using namespace rtf_doccore_detail;

// Emits one table starting at items[*rowIndex] and leaves *rowIndex on its last row, so the
// caller's own loop increment moves to the item after it. Rows may be cut at different places, so
// all their cell edges are merged into one grid first; after that come content, sizes, cell
// properties and merges.
int RtfDocCore_EmitTable(RtfDocument* d, const RtfContentItem* items, int32_t count, int32_t* rowIndex,
                         int32_t parentRow, int32_t parentColumn, int32_t nested) {
  DocCoreBuilder& b = d->builder;
  const int32_t start = *rowIndex;
  // The rows of this table.
  int32_t end = start;
  // A table is an unbroken series of row items that ends after a row marked as last; two tables in
  // a row are told apart only by that mark.
  while (end < count && items[end].kind == kRtfItemRow && items[end].row) {
    ++end;
    if (items[end - 1].row->lastRow) break;
  }
  if (end == start) return VK_SUCCESS;
  // Every cell edge of every row, each row measured from its own left edge.
  std::vector<int64_t> edges;
  // Rows ending at 2000 and 4000 and at 3000 and 4000 give the edges 0, 2000, 3000 and 4000, so
  // three columns.
  edges.push_back(0);
  for (int32_t i = start; i < end; ++i) {
    const RtfTableRow* row = items[i].row;
    int64_t previous = row->rowProps.left;
    for (int32_t k = 0; k < row->cellCount && row->cells; ++k) {
      const RtfTableCell& cell = row->cells[k];
      // Cells merged away or without width add no edge. The second pass has to skip the same
      // cells, or its lookups would start from different positions.
      if (cell.mergedAway || cell.cellDef.right <= previous) continue;
      edges.push_back(cell.cellDef.right - row->rowProps.left);
      previous = cell.cellDef.right;
    }
  }
  // Sorting and removing duplicates is what lets `column` use a binary search and makes each edge
  // one column border.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // One more edge than columns, so the grid keeps at most kRtfDocCoreMaxGrid columns.
  if (edges.size() > static_cast<size_t>(kRtfDocCoreMaxGrid) + 1) edges.resize(kRtfDocCoreMaxGrid + 1);
  const int32_t columns = static_cast<int32_t>(edges.size()) - 1;
  const int32_t rows = end - start;
  // Maps a position to its edge index. Edges cut off by the limit map to the last one, so a cell
  // reaching beyond it ends at the grid's right side.
  auto column = [&](int64_t edge) {
    const auto it = std::lower_bound(edges.begin(), edges.end(), edge);
    return static_cast<int32_t>((it == edges.end() ? edges.size() - 1 : it - edges.begin()));
  };
  std::vector<GridRow> grid(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) {
    const RtfTableRow* row = items[start + i].row;
    grid[i].row = row;
    int64_t previous = row->rowProps.left;
    for (int32_t k = 0; k < row->cellCount && row->cells; ++k) {
      const RtfTableCell& cell = row->cells[k];
      if (cell.mergedAway || cell.cellDef.right <= previous) continue;
      GridCell g;
      g.cell = &cell;
      g.first = column(previous - row->rowProps.left);
      const int32_t last = column(cell.cellDef.right - row->rowProps.left);
      previous = cell.cellDef.right;
      if (g.first >= columns) continue;  // beyond the grid's bound
      // In the example above, the cell from 0 to 3000 has first 0 and last 2, so span 1.
      g.span = last - g.first - 1 > 0 ? last - g.first - 1 : 0;
      // A continued cell in the table's last row is treated as the end of its merge even without
      // the end mark, so the merge always closes inside the table.
      if (cell.cellDef.vMergeFirst) g.merge = 3;
      else if (cell.cellDef.vMerged) g.merge = cell.cellDef.vMergeEnd || i == rows - 1 ? 1 : 2;
      else g.merge = 0;
      grid[i].cells.push_back(g);
    }
  }
  // Without a single usable edge there is no table to open; the rows are still consumed, so that
  // the caller does not meet them again.
  if (columns <= 0) {
    *rowIndex = end - 1;
    return VK_SUCCESS;
  }
  if (nested) RTF_DC_TRY(b.BeginNestedTable(b.GetCurrentTable(), parentRow, parentColumn, rows, columns));
  else RTF_DC_TRY(b.BeginTable(rows, columns));
  for (int32_t r = 0; r < rows; ++r) {
    for (const GridCell& g : grid[r].cells) {
      // Cells inside or at the end of a vertical merge are covered by the one that starts it, so
      // their content is not emitted.
      if (g.merge != 0 && g.merge != 3) continue;
      const RtfTableCell& cell = *g.cell;
      for (int32_t k = 0; k < cell.itemCount && cell.items; ++k) {
        const RtfContentItem& item = cell.items[k];
        if (item.kind == kRtfItemParagraph && item.paragraph) {
          RTF_DC_TRY(RtfDocCore_EmitParagraph(d, item.paragraph, r, g.first));
        } else if (item.kind == kRtfItemRow && item.row) {
          // Passing &k lets the nested table consume all its rows; the loop goes on after its last
          // one.
          RTF_DC_TRY(RtfDocCore_EmitTable(d, cell.items, cell.itemCount, &k, r, g.first, 1));
        }
      }
    }
  }
  // The builder takes one indent for the table, and the first row supplies it.
  const RtfRowProps& first = grid[0].row->rowProps;
  DocBuilderTableProps table;
  table.alignment = 3;
  table.leftIndent = first.indentUnit == 3 ? first.indent / kTwipsPerInch : 0;
  RTF_DC_TRY(b.SetTableAlignment(&table));
  for (int32_t c = 0; c < columns; ++c) {
    const DocBuilderRowColumn width = {static_cast<uint32_t>(c),
                                       std::fabs(static_cast<double>(edges[c + 1] - edges[c])) / kTwipsPerInch};
    RTF_DC_TRY(b.SetColumnWidth(&width));
  }
  for (int32_t r = 0; r < rows; ++r) {
    // The sign is dropped: -400 and 400 give the same height.
    const DocBuilderRowColumn height = {static_cast<uint32_t>(r),
                                        std::abs(static_cast<int32_t>(grid[r].row->rowProps.height)) / kTwipsPerInch};
    RTF_DC_TRY(b.SetRowHeight(&height));
  }
  for (int32_t r = 0; r < rows; ++r)
    for (const GridCell& g : grid[r].cells) RTF_DC_TRY(CellProps(b, *grid[r].row, *g.cell, r, g.first));
  // Merges are left to the end, when content, sizes and cell properties are already in place at
  // their unmerged positions.
  for (int32_t r = 0; r < rows; ++r) {
    for (const GridCell& g : grid[r].cells) {
      if (g.merge == 0 && g.span > 0) {
        b.MergeCells(r, g.first, r, g.first + g.span);
      } else if (g.merge == 3) {
        // Looks in each row below for the cell starting at the same grid column. States 3, 2, 1 in
        // rows 0 to 2 merge rows 0 to 2; a missing cell, an unmerged one or a new start ends the
        // search without merging.
        for (int32_t below = r + 1; below < rows; ++below) {
          const GridCell* endCell = nullptr;
          for (const GridCell& h : grid[below].cells)
            if (h.first == g.first) endCell = &h;
          if (!endCell || endCell->merge == 0 || endCell->merge == 3) break;
          if (endCell->merge == 1 || below == rows - 1) {
            // The wider of the first and last cell sets the width of the merged block.
            const int32_t span = endCell->span > g.span ? endCell->span : g.span;
            b.MergeCells(r, g.first, below, g.first + span);
            break;
          }
        }
      }
    }
  }
  *rowIndex = end - 1;
  return b.EndTable();
}

// Walks one list of items, whether the body's or that of a header or footer. A null list emits
// nothing.
int RtfDocCore_EmitContent(RtfDocument* d, const RtfContentItem* items, int32_t count) {
  DocCoreBuilder& b = d->builder;
  for (int32_t i = 0; i < count && items; ++i) {
    const RtfContentItem& item = items[i];
    if (item.kind == kRtfItemRow && item.row) {
      RTF_DC_TRY(RtfDocCore_EmitTable(d, items, count, &i, 0, 0, 0));
    } else if (item.kind == kRtfItemBreak && item.breakKind) {
      if (*item.breakKind == kRtfBreakPage) {
        RTF_DC_TRY(b.AddPageBreak());
      } else if (*item.breakKind == kRtfBreakSection) {
        if (d->docCoreSection + 1 < d->sectionCount) {
          // The cursor moves before the new section's content, so that its pictures and tabs are
          // measured against the new page. A break beyond the last section is ignored.
          ++d->docCoreSection;
          const RtfSection& section = d->sections[d->docCoreSection];
          DocBuilderPageSetup setup;
          RtfDocCore_PageSetup(&section.props, &setup);
          RTF_DC_TRY(b.SetSectionProps(&setup));
          const int32_t kind = section.props.breakKind;
          // With only an empty paragraph left, a page break would add a blank page. The index test
          // comes first, so items[i + 1] is read only when it exists.
          const bool onlyEmptyLast = i + 2 == count && EmptyParagraph(items[i + 1]);
          if ((kind == 2 || kind == 3 || kind == 4) && !onlyEmptyLast) RTF_DC_TRY(b.AddPageBreak());
        }
      }
    } else if (item.kind == kRtfItemParagraph && item.paragraph) {
      // The empty paragraph closing a list of items is not emitted; empty paragraphs elsewhere are
      // kept.
      if (i == count - 1 && item.paragraph->runCount <= 0) continue;
      RTF_DC_TRY(RtfDocCore_EmitParagraph(d, item.paragraph, 0, 0));
    }
  }
  return VK_SUCCESS;
}

// Emits the section's headers, then its footers. Kind 2 is the first page, 1 the left pages and 0
// the right pages, or all pages when they do not face each other.
int RtfDocCore_EmitHeadersFooters(RtfDocument* d, const RtfSection* section) {
  DocCoreBuilder& b = d->builder;
  auto story = [&](int slot) -> const RtfParserState* {
    // A story without items counts as absent, so no empty header or footer is opened.
    const RtfHeaderFooter* record = section->slots[slot].record;
    return record && record->story && record->story->itemCount > 0 ? record->story : nullptr;
  };
  auto emit = [&](int slot, int32_t kind, bool header) -> int {
    const RtfParserState* s = story(slot);
    if (!s) return VK_SUCCESS;
    RTF_DC_TRY(header ? b.BeginHeader(kind) : b.BeginFooter(kind));
    RTF_DC_TRY(RtfDocCore_EmitContent(d, s->items, s->itemCount));
    return b.EndMarginal();
  };
  const bool facing = d->settings.facingPages != 0;
  RTF_DC_TRY(emit(kRtfHeaderFirst, 2, true));
  if (facing) {
    RTF_DC_TRY(emit(kRtfHeaderLeft, 1, true));
    RTF_DC_TRY(emit(kRtfHeaderRight, 0, true));
  } else {
    // Without facing pages the plain header is used, and the right-hand one stands in when there
    // is none.
    RTF_DC_TRY(emit(story(kRtfHeader) ? kRtfHeader : kRtfHeaderRight, 0, true));
  }
  RTF_DC_TRY(emit(kRtfFooterFirst, 2, false));
  if (facing) {
    RTF_DC_TRY(emit(kRtfFooterLeft, 1, false));
    RTF_DC_TRY(emit(kRtfFooterRight, 0, false));
  } else {
    RTF_DC_TRY(emit(story(kRtfFooter) ? kRtfFooter : kRtfFooterRight, 0, false));
  }
  return VK_SUCCESS;
}

namespace rtf_doccore_detail {
// Binding must come before any other builder call, and the cursor is reset before anything reads
// it. Headers and footers are emitted for the first section only, ahead of the body; later section
// breaks change just the page setup.
int EmitDocument(RtfDocument* d) {
  DocCoreBuilder& b = d->builder;
  RTF_DC_TRY(b.Bind(d->docCoreRecord));
  const int32_t facing = d->settings.facingPages ? 1 : 0;
  RTF_DC_TRY(b.BeginDocument(&facing));
  d->docCoreSection = 0;
  if (d->sections && d->sectionCount > 0) {
    DocBuilderPageSetup setup;
    RtfDocCore_PageSetup(&d->sections[0].props, &setup);
    RTF_DC_TRY(b.SetSectionProps(&setup));
    RTF_DC_TRY(RtfDocCore_EmitHeadersFooters(d, &d->sections[0]));
  }
  RTF_DC_TRY(RtfDocCore_EmitContent(d, d->body->items, d->body->itemCount));
  return b.EndDocument();
}
}  // namespace rtf_doccore_detail
using namespace rtf_doccore_detail;

int RtfDocCore_Emit(RtfDocument* d) {
  if (!d || !d->body) return VK_ERR_NULL_POINTER;
  // Keeps a failed vector allocation from leaving as an exception and turns it into a status;
  // exceptions of other kinds are not caught.
  try {
    return EmitDocument(d);
  } catch (const std::bad_alloc&) {
    // The table grids' memory: reported like every failed request.
    return RtfMem_Failed(sizeof(GridRow));
  }
}
