// Characters of a DOC story that stand for something drawn: inline pictures
// (a picture header in the Data stream, the picture's OfficeArt records and
// its BLIP), check-box and drop-down form fields, and OLE objects whose
// presentation picture the reader prepared. Reading gives the character its
// size; drawing decodes the picture through the host and draws it.
#ifndef VK_DOC_PICTURES_H
#define VK_DOC_PICTURES_H

#include <cstdint>

#include "CpsProp.h"
#include "vkfil.h"

struct DocReader;
struct DocPageContext;
struct DocDrawTarget;
struct BITMAPHANDLE;

struct DocDropDownEntry {
  uint16_t* text;  // length + 1 units, owned
  int32_t length;
};

struct DocPictureRecord {
  // Form fields.
  int32_t checkBoxSize;  // half-points
  uint8_t checked;
  int32_t selected;
  int32_t entryCount;
  DocDropDownEntry* entries;  // owned
  // Picture data, offsets from the picture location.
  int64_t dataOffset;  // -1 no BLIP found
  int64_t dataEnd;     // the header's lcb
  int32_t format;      // 116 EMF, 15 WMF, 56 PICT, 10 JPEG, 75 PNG, 6 DIB, 0 not recognised
  int32_t goalWidth, goalHeight;  // twips
  // Effects.
  int32_t hasCrop;
  double cropTop, cropBottom, cropLeft, cropRight;
  int32_t grayscale, bilevel;
  int32_t flipH, flipV;
  int32_t oleShape;  // the shape of an embedded object's preview
  int32_t frameWidth, frameHeight;  // twips: an object's frame, the header's scaled size
  // Horizontal rule.
  int32_t horizRule, standardHR, noshadeHR;
  int32_t pctHR, alignHR;
  double heightHR, widthHR;  // twips
  // WordArt.
  double rotation;
  uint16_t* wordArtText;  // owned
  int32_t wordArtLength;
  int32_t fontSize;  // points
  uint16_t fontName[32];
  int32_t fontNameLength;
  int32_t gtext, stretch, bold, italic, underline;
  // Fill.
  int32_t fillType;
  int32_t fillColor;
  double fillOpacity;
  // Clip band, output pixels.
  int32_t clipBand;
  double clipLeft, clipWidth;
  // A script object's block (type="text/javascript") was found.
  int32_t scriptObject;
  // OLE object picture: the prepared object's size in bytes.
  int32_t oleSize;
  // A formula's preview: its whole height in output pixels, drawn below the
  // character's height (the part above the baseline); 0 otherwise.
  double formulaHeight;
};

struct DocShapeProp {
  int32_t pid;
  int32_t fBid, fComplex;
  uint32_t value;
  uint8_t* complex;  // owned
  uint32_t complexSize;
};

constexpr int32_t kDocPictureMinLcb = 45;
// Inflated metafiles never grow past this.
constexpr uint64_t kDocPictureMaxInflate = 256ull << 20;
// The largest bitmap a picture is resized to, in pixels along a side and in
// all: a header may scale a picture to any size, so a larger box gets a
// bitmap of at most this size, stretched into the box as it is drawn.
constexpr int32_t kDocPictureMaxSide = 8192;
constexpr double kDocPictureMaxPixels = 4.0 * 1024 * 1024;

// 1 when done or nothing to do (a damaged header gives the character no
// width and is skipped); -7 short read; -1 out of memory; else the status
// callback's answer.
int32_t DocPictures_ReadPictureHeader(DocReader* reader, DocCharRecord* character, DocRunRecord* run);
// The offset of the image data from the picture location, or -1.
int64_t DocPictures_FindBlip(VKRHANDLE data, int64_t location, int64_t start, int64_t end, DocPictureRecord* picture);
// Reads count property entries at the stream's position, taking no more
// bytes than limit; 1, -7 short read, -1 out of memory.
int32_t DocPictures_ReadShapeProps(VKRHANDLE data, DocPictureRecord* picture, int32_t count, uint64_t limit);
void DocPictures_FreeProps(DocShapeProp* props, int32_t count);
// 1 when the next count bytes hold a script object's type text and the
// goal size is at most 350 x 250 twips.
int32_t DocPictures_IsScriptObject(VKRHANDLE data, uint32_t count, const DocPictureRecord* picture);
// Where the baseline most of an EMF's text stands on lies, as a fraction of
// the picture's height from its top; -1 when the bytes tell none.
double DocPictures_MetafileBaseline(const uint8_t* emf, uint64_t size);
// A formula object's preview picture: the character keeps the part above
// the formula's baseline as its height. 1, or -1 out of memory.
int32_t DocPictures_SetFormulaBaseline(const DocReader* reader, DocCharRecord* character, const DocRunRecord* run);
int32_t DocPictures_MakeBmpFileHeader(uint8_t header[14], const uint8_t* dib, uint32_t dibSize);
// True when a metafile picture's bytes are a zlib stream: a BLIP's are
// deflated unless stored as they are; an object's preview is plain.
bool DocPictures_MetafileDeflated(const uint8_t* bytes, uint64_t size);
// 0 when loaded; a zlib or load code otherwise (the picture is skipped).
int32_t DocPictures_InflateAndLoad(LoadFromMemoryFunction load, const uint8_t* data, uint32_t size,
                                   DocPictureRecord* picture, BITMAPHANDLE* bitmap);
// Inflates at most limit bytes; 1 with the output (kernel block) or a negative status.
int32_t DocPictures_Inflate(const uint8_t* data, uint32_t size, uint64_t limit, uint8_t** out, uint64_t* outSize);
int32_t DocPictures_ApplyAlpha(BITMAPHANDLE* bitmap);
// The page drawing's line: the page context's pen y, ascent, line height and
// baseline flag; its text-output flag; the layout's picture decoder.
int32_t DocPictures_DrawBitmap(DocPageContext* page, const DocDrawTarget* target, double x, double y,
                               BITMAPHANDLE* bitmap, int32_t format, double width, double height);
int32_t DocPictures_DrawInlinePicture(DocPageContext* page, const DocDrawTarget* target, VKRHANDLE data,
                                      DocCharRecord* character, const DocRunRecord* run,
                                      const DocParaRecord* paragraph, int32_t mode);
int32_t DocPictures_DrawHorizontalRule(DocPageContext* page, const DocCharRecord* character,
                                       const DocParaRecord* paragraph, int32_t mode);
int32_t DocPictures_DrawFormCheckBox(DocPageContext* page, const DocDrawTarget* target, DocStory* story,
                                     int32_t index, int32_t mode);
int32_t DocPictures_DrawDropDown(DocPageContext* page, const DocDrawTarget* target, DocStory* story, int32_t index,
                                 int32_t mode);
// Frees the record and its buffers.
void DocPictures_Free(DocPictureRecord* picture);

#endif
