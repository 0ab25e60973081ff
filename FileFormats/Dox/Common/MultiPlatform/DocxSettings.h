// The document-wide settings (word/settings.xml) and the document defaults
// of the styles part (word/styles.xml) that the layout reads before the body.
#ifndef VK_DOCX_SETTINGS_H
#define VK_DOCX_SETTINGS_H

#include "DocxStructs.h"

// The status callback's answer; 1 when the part is absent.
int DocxSettings_Load(DocxDocument* document);
// Initialises the document's four run/paragraph property pairs, then reads
// w:docDefaults and the default styles' own properties into the defaults:
// 1, -1, or the status callback's answer.
int DocxStyle_LoadStyles(DocxDocument* document);

#endif
