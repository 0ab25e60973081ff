// Font names of page text: PDF name syntax, the face-name normalisation and
// family tables, symbol faces and the style resolution that turns weight and
// slant into a name suffix or a simulation.
#ifndef VK_DOCWRTPDF_PDFWRTFONTNAMES_H
#define VK_DOCWRTPDF_PDFWRTFONTNAMES_H

#include <cstddef>
#include <string>

#include "vkdocwrt_ttf.h"

// A name usable after "/": bytes outside '!'..'~', delimiters and '#' are
// written as #XX. limit > 0 cuts the source text to that many bytes first.
std::string pdfwrt_pdfName(const char* text, size_t limit);
// "CourierNewRegular" and the Verdana variants become their family (spaces
// ignored); other faces are left as they are. 1 when the face changed.
int pdfwrt_normalizeFaceName(LOGFONT* font);
// The family of an embedded simple font ("Helvetica-Bold" -> "Arial"), or null.
const char* pdfwrt_embeddedFamily(const char* face);
// 1 for "Wingdings", "Wingdings 2", "Symbol" and "Webdings".
int pdfwrt_isSymbolFace(const char* face);
// Adjusts weight and slant from the family name and appends ",Bold" /
// " Bold" etc. when an engine can make the style, else asks for simulation.
void pdfwrt_resolveStyle(LOGFONT* font, std::string* compactName, std::string* familyName, int* fauxBold,
                         int* fauxItalic, int engineKind);

#endif
