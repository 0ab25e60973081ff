// Bullets and automatic numbers: number labels for any counter value, the
// bullet character, face and size, and the per-level counters of a view.
#ifndef VK_PPX_PPTXBULLET_H
#define VK_PPX_PPTXBULLET_H

#include <cstdint>

struct PptxView;

// The label of counter n for a buAutoNum type (decimal, letters repeated
// after z, roman numerals of any size), cut to fit size - 1 bytes and
// NUL-terminated. Returns the label's length; gapUnits gets the number of
// space widths the bullet run adds after it. An unknown type gives an
// empty label and 2 gap units.
int32_t PptxView_FormatAutoNumber(const char* type, int32_t n, char* buffer, int32_t size, int32_t* gapUnits);

// The current level's counter of the view (level 1 to 9; 1 outside).
int32_t PptxView_AutoNumberCounter(const PptxView* view);
// After a numbered paragraph: its level counts on (stopping at the largest
// value), and the next level starts again at 1.
void PptxView_AdvanceAutoNumber(PptxView* view);
// The nine counters back to 1, as at the start of every text body.
void PptxView_ResetAutoNumbers(PptxView* view);

// The bullet text of a buChar: its first UTF-8 character when the text is
// not empty, is shorter than the buffer and starts with a well-formed
// character; else U+2022. Returns the length written; codePoint gets the
// character.
int32_t PptxView_BulletCharacter(const char* text, char* buffer, int32_t size, uint32_t* codePoint);

// The bullet's face into face[32], which holds the text's face on entry:
// the buFont typeface ("+mj-lt" and "+mn-lt" through the theme's major and
// minor Latin faces) unless the bullet is a number or has no typeface; a
// first character above U+00FF that would fall to a symbol face is drawn
// in "Calibri".
void PptxView_BulletFace(const char* typeface, int32_t autoNumber, uint32_t firstChar, const char* majorFace,
                         const char* minorFace, char face[32]);

// The bullet's size in pixels from the text's: buSzPts (hundredths of a
// point) wins over buSzPct; both are held within what a font can be.
double PptxView_BulletSize(double textSize, const char* sizePoints, const char* sizePercent, int32_t dpiY);

#endif
