// Counted text of the shared drawing model: owned NUL-terminated bytes and
// their count (-1 when there is no text). Kept a plain record so that it can
// live inline in zero-filled kernel records.
#ifndef VK_DOX_DRAW_OBJS_TEXT_H
#define VK_DOX_DRAW_OBJS_TEXT_H

#include <cstdint>

struct DrawObjsText {
  char* text;
  int32_t length;

  // Replaces the text with a copy of source (no text for null); 1 or -1.
  int SetText(const char* source);
  // The same for count bytes (NULs included); 1, -1 or -13.
  int SetBytes(const char* source, int32_t count);
  // Destination receives this text with every pattern replaced; 1, -13, -1, -284.
  int ReplaceAll(const char* pattern, const char* replacement, DrawObjsText* destination) const;
  // Frees the text; length -1.
  void Clear();
};

// A tracked text object with the characters strictly between positions a
// and b of source; the object already held by *out is freed first.
int DrawObjs_SubText(const void* evaluator, const DrawObjsText* source, int32_t a, int32_t b,
                     DrawObjsText** out);
DrawObjsText* DrawObjs_NewTextObject(int line, const char* file);
void DrawObjs_FreeTextObject(int line, const char* file, DrawObjsText* object);

#endif
