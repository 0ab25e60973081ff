/*
 * Keeps counted byte strings in memory from the kernel allocator and derives new ones by replacing
 * or cutting. The copying paths end in SetBytes, which drops the old text before it allocates, so
 * running out of memory there leaves no text instead of the former one. A null pointer means no
 * text, while an empty text still owns its terminator. Objects from DrawObjs_NewTextObject are
 * also registered as resources and have to go back through DrawObjs_FreeTextObject; inline records
 * need just Clear.
 */
#include "DrawObjsText.h"

#include <cstring>
#include <exception>
#include <new>

#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace drawobjs_text_detail {
constexpr int kTextResourceKind = 4;
}  // namespace drawobjs_text_detail

void DrawObjsText::Clear() {
  if (text) V_LocalFree(text, VK_SRC);
  text = nullptr;
  length = -1;
}

int DrawObjsText::SetBytes(const char* source, int32_t count) {
  if (count < 0) return VK_ERR_INVALID_PARAMETER;
  Clear();
  if (!source) return VK_SUCCESS;
  // The extra byte is the terminator. Nothing below writes it, so the code relies on the
  // allocation being zero-filled. A count of 0 still allocates, which keeps empty text (length 0)
  // apart from no text (length -1).
  char* copy = static_cast<char*>(V_LocalAllocInit(static_cast<size_t>(count) + 1, 1, VK_SRC));
  if (!copy) return VK_ERR_NO_MEMORY;
  if (count) std::memcpy(copy, source, static_cast<size_t>(count));
  text = copy;
  length = count;
  return VK_SUCCESS;
}

int DrawObjsText::SetText(const char* source) {
  if (!source) {
    Clear();
    return VK_SUCCESS;
  }
  const size_t n = std::strlen(source);
  if (n > 0x7ffffffe) {
    Clear();
    return VK_ERR_NO_MEMORY;
  }
  return SetBytes(source, static_cast<int32_t>(n));
}

int DrawObjsText::ReplaceAll(const char* pattern, const char* replacement,
                             DrawObjsText* destination) const {
  if (!pattern || !replacement || !destination) return VK_ERR_INVALID_PARAMETER;
  try {
    const size_t plen = std::strlen(pattern);
    const size_t rlen = std::strlen(replacement);
    // A zero-filled record has length 0 but a null pointer, so the pointer decides whether there
    // is text.
    const int32_t slen = text ? length : -1;
    if (slen < 0) {
      destination->Clear();
      return VK_SUCCESS;
    }
    if (plen == 0 || std::strcmp(pattern, replacement) == 0 || plen > static_cast<size_t>(slen))
      return destination->SetBytes(text, slen);
    // Count first so the result is allocated once at its final size.
    size_t hits = 0;
    for (size_t i = 0; i + plen <= static_cast<size_t>(slen);) {
      if (std::memcmp(text + i, pattern, plen) == 0) {
        ++hits;
        i += plen;
      } else {
        ++i;
      }
    }
    if (!hits) return destination->SetBytes(text, slen);
    // The change per hit can be negative, which size_t could not hold: 10 bytes with 2 hits of a
    // 3-byte pattern and a 1-byte replacement give 10 + 2 * (1 - 3) = 6.
    const long double total = static_cast<long double>(slen) +
                              static_cast<long double>(hits) * (static_cast<long double>(rlen) - plen);
    if (total > 0x7ffffffe) return VK_ERR_NO_MEMORY;
    const size_t outLen = static_cast<size_t>(total);
    char* out = static_cast<char*>(V_LocalAllocInit(outLen + 1, 1, VK_SRC));
    if (!out) {
      destination->Clear();
      return VK_ERR_NO_MEMORY;
    }
    size_t o = 0;
    // This scan has to find the same non-overlapping hits, left to right, as the count above, or
    // the output would not match outLen. In "aaa" the pattern "aa" is hit once.
    for (size_t i = 0; i < static_cast<size_t>(slen);) {
      if (i + plen <= static_cast<size_t>(slen) && std::memcmp(text + i, pattern, plen) == 0) {
        std::memcpy(out + o, replacement, rlen);
        o += rlen;
        i += plen;
      } else {
        out[o++] = text[i++];
      }
    }
    destination->Clear();
    destination->text = out;
    destination->length = static_cast<int32_t>(outLen);
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

DrawObjsText* DrawObjs_NewTextObject(int line, const char* file) {
  auto* object = static_cast<DrawObjsText*>(V_LocalAllocInit(1, sizeof(DrawObjsText), line, file));
  if (!object) return nullptr;
  object->length = -1;
  V_ResourceAdd(drawobjs_text_detail::kTextResourceKind, object, line, file);
  return object;
}

void DrawObjs_FreeTextObject(int line, const char* file, DrawObjsText* object) {
  if (!object) return;
  V_ResourceRemove(drawobjs_text_detail::kTextResourceKind, object, line, file);
  object->Clear();
  V_LocalFree(object, line, file);
}

int DrawObjs_SubText(const void*, const DrawObjsText* source, int32_t a, int32_t b, DrawObjsText** out) {
  if (!out || !source || !source->text || source->length < 1 || a < -1) return VK_ERR_INVALID_PARAMETER;
  DrawObjs_FreeTextObject(VK_SRC, *out);
  *out = nullptr;
  if (static_cast<int64_t>(b) - a <= 1) return VK_SUCCESS;
  DrawObjsText* object = DrawObjs_NewTextObject(VK_SRC);
  if (!object) return VK_ERR_NO_MEMORY;
  *out = object;
  // Both positions are exclusive and b is cut to the length: in "abcdef", a = 1 and b = 4 give
  // "cd", and a = -1 starts at the first character. If nothing lies between, *out holds an object
  // without text.
  const int64_t end = b < source->length ? b : source->length;
  const int64_t count = end - a - 1;
  if (count <= 0) return VK_SUCCESS;
  return object->SetBytes(source->text + a + 1, static_cast<int32_t>(count));
}
