// Pictures of the document-core output: inline pictures of a story (Data
// stream or ObjectPool), floating pictures of the drawing placed by their
// placement and relation codes, turned, flipped and cropped through the
// host's picture service when the bytes alone cannot show it.
#ifndef VK_DOC_CPSPROP_DOCCORE_H
#define VK_DOC_CPSPROP_DOCCORE_H

#include <cstdint>

#include "CpsProp.h"

struct DocReader;
struct DocFloatingObject;
struct DocBuilderImage;

// The picture at a kind-1 character: nothing for a record without data,
// a horizontal rule as a line; -7 on a short read, -1 out of memory, else
// the builder's or the picture service's status.
int32_t CpsProp_OutputInlinePicture(DocReader* reader, const DocSection* section, DocStory* story, int32_t index);
// The floating picture a kind-5 character anchors (nothing when its shape
// shows no picture file).
int32_t CpsProp_OutputFloatingPicture(DocReader* reader, const DocSection* section, const DocFloatingObject* shape);
// The shape's page position in inches from its offset (twips) by its
// placement and relation codes; the anchor-relative flag goes to image.
double CpsProp_FloatPictureX(const DocSection* section, const DocFloatingObject* shape, DocBuilderImage* image,
                             double offset);
double CpsProp_FloatPictureY(const DocSection* section, const DocFloatingObject* shape, DocBuilderImage* image,
                             double offset);

#endif
