// Automatic and custom bookmarks: text runs collected on a page, merged into
// titles in reading order and placed in the outline tree by level.
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

#include "PdfWriterData.h"
#include "PdfWriterOps.h"
#include "PdfWrtDoc.h"
#include "PdfWrtOutlines.h"
#include "vkkrn.h"

namespace {

int Trunc(double v) { return static_cast<int>(v); }

bool SameStyle(const AutoBookmarkLevel& level, int bold, int italic) {
  return level.useStyles != 1 || (level.bold == bold && level.italic == italic);
}

// Appends a run; a failed growth drops every pending run.
void AppendPending(PdfWriterData* data, const PendingBookmark& run) {
  auto* grown = static_cast<PendingBookmark*>(
      V_LocalRealloc(data->pending, (static_cast<size_t>(data->pendingCount) + 1) * sizeof(PendingBookmark), VK_SRC));
  if (!grown) {
    PendingBookmark copy = run;
    if (copy.narrowText) V_LocalFree(copy.narrowText, VK_SRC);
    if (copy.wideText) V_LocalFree(copy.wideText, VK_SRC);
    PdfWriter_FreePending(data);
    return;
  }
  data->pending = grown;
  data->pending[data->pendingCount++] = run;
}

char* CopyNarrow(const char* text) {
  const size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(V_LocalAlloc(n + 1, 1, VK_SRC));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

wchar_t* CopyWide(const wchar_t* text, size_t n) {
  auto* copy = static_cast<wchar_t*>(V_LocalAlloc(n + 1, sizeof(wchar_t), VK_SRC));
  if (copy) {
    std::wmemcpy(copy, text, n);
    copy[n] = 0;
  }
  return copy;
}

// Narrow text widened as the kernel converts multibyte text.
std::wstring Widen(const char* text) {
  const int n = MultiByteToWideChar(0, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(0, 0, text, -1, &wide[0], n);
  wide.resize(std::wcslen(wide.c_str()));
  return wide;
}

// Appends next's text to run's; false when memory runs out.
bool Merge(PendingBookmark& run, const PendingBookmark& next) {
  if (!run.wide && !next.wide) {
    const size_t a = std::strlen(run.narrowText), b = std::strlen(next.narrowText);
    auto* joined = static_cast<char*>(V_LocalRealloc(run.narrowText, a + b + 1, VK_SRC));
    if (!joined) return false;
    std::memcpy(joined + a, next.narrowText, b + 1);
    run.narrowText = joined;
    return true;
  }
  std::wstring text = run.wide ? std::wstring(run.wideText) : Widen(run.narrowText);
  text += next.wide ? std::wstring(next.wideText) : Widen(next.narrowText);
  wchar_t* joined = CopyWide(text.c_str(), text.size());
  if (!joined) return false;
  if (run.narrowText) V_LocalFree(run.narrowText, VK_SRC);
  if (run.wideText) V_LocalFree(run.wideText, VK_SRC);
  run.narrowText = nullptr;
  run.wideText = joined;
  run.wide = 1;
  return true;
}

bool Blank(const PendingBookmark& run) {
  if (!run.wide) {
    for (const char* c = run.narrowText; c && *c; ++c)
      if (*c != ' ') return false;
    return true;
  }
  for (const wchar_t* c = run.wideText; c && *c; ++c)
    if (static_cast<uint32_t>(*c) >= 256 || (*c & 0x7F) != 0x20) return false;
  return true;
}

// UTF-8 title and whether it needs the Unicode form.
std::string Title(const PendingBookmark& run, int* unicode) {
  std::string out;
  if (!run.wide) {
    out = run.narrowText ? run.narrowText : "";
  } else {
    for (const wchar_t* c = run.wideText; *c; ++c) {
      const uint32_t u = static_cast<uint32_t>(*c);
      if (u < 0x80) {
        out += static_cast<char>(u);
      } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
      } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
      } else if (u < 0x110000) {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
  }
  *unicode = 0;
  for (unsigned char c : out)
    if (c >= 0x80) *unicode = 1;
  return out;
}

// Reading order: the walk from the last run to the first reads top to
// bottom and left to right.
int Compare(const PendingBookmark& a, const PendingBookmark& b, double rowWidth) {
  const int dy = Trunc(a.y - b.y);
  if (dy >= -6 && dy <= 6) return Trunc(b.x - a.x);
  return Trunc((a.y * rowWidth + a.x) - (b.y * rowWidth + b.x));
}

int AutoLevel(const PdfWriterData* data, const PendingBookmark& run) {
  for (int32_t i = 0; i < data->bookmarkLevels && i < 10; ++i) {
    const AutoBookmarkLevel& level = data->autoLevels[i];
    if (std::strcmp(level.faceName, run.faceName) == 0 && std::fabs(level.fontHeight - run.fontHeight) < 0.5 &&
        SameStyle(level, run.bold, run.italic))
      return i + 1;
  }
  return -1;
}

// Places an item at level L of the tree; 1, or -1 when it cannot be made.
int Insert(PdfWriterData* data, int level, const PendingBookmark& run) {
  PDFWRTDoc* doc = data->doc;
  int depth = data->outlineDepth;
  PDFWRTOutline** last = data->outlineLast;
  int unicode = 0;
  const std::string title = Title(run, &unicode);
  const float x = static_cast<float>(Trunc(run.x)), y = static_cast<float>(Trunc(run.y));
  auto add = [&](PDFWRTOutline* reference, int asChild) {
    return pdfwrt_addOutline(doc, reference, asChild, 1, data->pageNumber, title.c_str(), x, y, 0, 0, 1, unicode);
  };
  if (level < 0) return VK_SUCCESS;
  if (level > depth) {
    if (level != depth + 1) return VK_SUCCESS;
    if (depth == kPdfMaxOutlineDepth) {
      last[kPdfMaxOutlineDepth] = nullptr;
      return VK_SUCCESS;
    }
    if (!last[depth]) return VK_SUCCESS;
    PDFWRTOutline* item = add(last[depth], 1);
    if (!item) return VK_ERR_NO_MEMORY;
    data->outlineDepth = depth + 1;
    last[depth + 1] = item;
  } else {
    // Same level, or back up to a shallower one: the next sibling.
    if (!last[level]) return VK_SUCCESS;
    PDFWRTOutline* item = add(last[level], 0);
    if (!item) return VK_SUCCESS;
    data->outlineDepth = level;
    last[level] = item;
  }
  return VK_SUCCESS;
}

}  // namespace

void PdfWriter_FreePending(PdfWriterData* data) {
  for (int32_t i = 0; i < data->pendingCount; ++i) {
    if (data->pending[i].narrowText) V_LocalFree(data->pending[i].narrowText, VK_SRC);
    if (data->pending[i].wideText) V_LocalFree(data->pending[i].wideText, VK_SRC);
  }
  if (data->pending) V_LocalFree(data->pending, VK_SRC);
  data->pending = nullptr;
  data->pendingCount = 0;
}

void PdfWriter_AddBookmarkCandidate(PdfWriterData* data, int wide, const void* text, const char* faceName, int bold,
                                    int italic, double x, double y, double height) {
  if (!data || !data->autoMode || !text || !faceName) return;
  bool wanted = false;
  for (int32_t i = 0; i < data->bookmarkLevels && i < 10 && !wanted; ++i) {
    const AutoBookmarkLevel& level = data->autoLevels[i];
    wanted = std::strcmp(level.faceName, faceName) == 0 && Trunc(level.fontHeight - height) == 0 &&
             SameStyle(level, bold, italic);
  }
  if (!wanted) return;
  PendingBookmark run{};
  run.x = x;
  run.y = y;
  run.fontHeight = height;
  run.bold = bold;
  run.italic = italic;
  std::strncpy(run.faceName, faceName, sizeof run.faceName - 1);
  run.wide = wide ? 1 : 0;
  run.level = -1;
  if (wide) {
    const auto* w = static_cast<const wchar_t*>(text);
    run.wideText = CopyWide(w, std::wcslen(w));
  } else {
    run.narrowText = CopyNarrow(static_cast<const char*>(text));
  }
  if (!run.wideText && !run.narrowText) return;
  AppendPending(data, run);
}

int PdfWriter_CustomBookmarksForPage(PdfWriterData* data) {
  bool rootMade = false;
  for (int32_t i = 0; i < data->customCount; ++i) {
    CustomBookmarkEntry& e = data->customBookmarks[i];
    if (e.pageNumber != data->pageNumber) continue;
    const double x = PdfWriter_ConvertX(data, e.x), y = PdfWriter_ConvertY(data, e.y);
    if (data->pageNumber == 1 && !rootMade) {
      rootMade = true;
      e.x = x;
      e.y = y;
      PendingBookmark named{};
      named.narrowText = e.name;
      int unicode = 0;
      const std::string title = Title(named, &unicode);
      PDFWRTOutline* root = pdfwrt_addOutline(data->doc, nullptr, 0, 1, 1, title.c_str(), static_cast<float>(Trunc(x)),
                                              static_cast<float>(Trunc(y)), 0, 0, 1, unicode);
      if (!root) return VK_ERR_NO_MEMORY;
      data->outlineLast[0] = root;
      data->outlineDepth = 0;
      continue;
    }
    PendingBookmark run{};
    run.x = x;
    run.y = y;
    run.bold = 1;
    run.level = e.levelNumber;
    run.narrowText = CopyNarrow(e.name);
    if (!run.narrowText) {
      PdfWriter_FreePending(data);
      continue;
    }
    AppendPending(data, run);
  }
  return VK_SUCCESS;
}

int PdfWriter_FlushBookmarks(PdfWriterData* data) {
  const int32_t n = data->pendingCount;
  PendingBookmark* runs = data->pending;
  if (n <= 0 || !runs) return VK_SUCCESS;
  const double rowWidth = data->rowWidth;
  // Insertion sort: few runs per page, and the order is only a partial one.
  for (int32_t i = 1; i < n; ++i)
    for (int32_t j = i; j > 0 && Compare(runs[j - 1], runs[j], rowWidth) > 0; --j) std::swap(runs[j - 1], runs[j]);
  for (int32_t i = n - 1; i >= 0; --i) {
    PendingBookmark& run = runs[i];
    if (data->autoMode) {
      while (i > 0) {
        const PendingBookmark& next = runs[i - 1];
        const int dy = Trunc(next.y - run.y);
        if (dy < -5 || dy > 5 || Trunc(next.fontHeight - run.fontHeight) != 0 ||
            std::strcmp(next.faceName, run.faceName) != 0 || next.bold != run.bold || next.italic != run.italic)
          break;
        if (!Merge(run, next)) return VK_ERR_NO_MEMORY;
        --i;
      }
    }
    if (Blank(run)) continue;
    const int level = data->autoMode ? AutoLevel(data, run) : run.level;
    if (level < 0) continue;
    const int rc = Insert(data, level, run);
    if (rc != VK_SUCCESS) return rc;
  }
  return VK_SUCCESS;
}
