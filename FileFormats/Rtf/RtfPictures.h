// Picture data read from the input file, BMP headers for device-independent
// bitmaps, and the signatures the host decodes.
#ifndef VK_RTF_RTFPICTURES_H
#define VK_RTF_RTFPICTURES_H

#include <cstdint>

#include "vkkrn_io.h"

struct RtfPicture;

// The picture's decoded bytes in a new buffer the caller frees (RtfMem_Free):
// 1; -7 when the file holds fewer bytes than the picture claims; -1 no memory.
int RtfDrawing_ReadPictureData(VKRHANDLE file, RtfPicture* picture, uint8_t** data, int64_t* length);
// 0 without reading when an out pointer is absent.
int RtfDrawing_ReadPictureDataChecked(VKRHANDLE file, RtfPicture* picture, uint8_t** data, int64_t* length);
// 14 bytes of BMP file header for a DIB of dibLength bytes; 1.
int RtfDrawing_MakeBmpFileHeader(uint8_t* header14, const uint8_t* dib, int64_t dibLength);
// The host format of the bytes: 2 GIF, 6 BMP, 75 PNG, 10 JPEG, 0 none it decodes.
int RtfDrawing_DetectPictureFormat(const uint8_t* bytes, int64_t length);

struct RtfDocument;
struct RtfLayoutContext;
struct RtfLine;
struct RtfPageRenderContext;
struct RtfParagraph;
struct RtfRun;
struct RtfShapeProps;

// Largest side of a picture box in layout pixels; larger ones are left out.
constexpr double kRtfMaxPictureSide = 150.0 * 200;

// The shown box of a picture: its goal size less its crops, scaled, in
// pixels at resolution; 0 for a side that is not positive.
void RtfDrawing_PictureBox(const RtfPicture* picture, double resolution, double* width, double* height);
// Page-calculation step of a drawing-object run: an inline picture takes its
// width on the line (one character) and raises the line to its height.
int RtfDrawing_LayoutObjectRun(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                               int32_t runIndex);
// An inline box of width x height on the line, as one character of the run:
// the line's metrics, its object height (unless exactly spaced) and widths.
int RtfDrawing_PlaceInlineBox(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                              RtfLine* line, RtfRun* run, double width, double height);
// An inline picture with its bottom on the baseline at x.
int RtfDrawing_DrawInlinePicture(RtfDocument* document, const RtfPageRenderContext* context, const RtfRun& run,
                                 double x, double baseline);
// Read, decoded by the host, cropped, turned and flipped by turnProps and
// drawn into the box; a picture that cannot be read or decoded is left out.
int RtfDrawing_DrawPictureInBox(const RtfPageRenderContext* context, RtfPicture* picture,
                                const RtfShapeProps& turnProps, double x, double y, double width, double height,
                                int32_t exchangeTurnedBox);

#endif
