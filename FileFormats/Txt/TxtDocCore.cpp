/*
 * Feeds the text of a page to its document builder. TxtPage_BeginDocCore binds the builder, opens
 * the document with a section and a first paragraph, and fills the page's stored text properties.
 * TxtPage_AddDocCoreLine then appends one line at a time with those properties, and
 * TxtPage_EndDocCore closes what is open, so the three must run in that order on one page. Builder
 * results below 1 are failures and go back to the caller unchanged.
 */
#include <cstdio>
#include <cstring>

#include "TxtPage.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace {

// What the builder is told of the document: its page colour.
struct TxtDocumentRecord {
  uint32_t pageColor;
};

}  // namespace

void TxtPage_GetTextProps(const TxtPage* p, DocBuilderTextProps* props) {
  std::memset(props, 0, sizeof *props);
  props->underline = p->options.Underline == 1 ? 12 : 0;
  props->strike = p->options.Strikeout == 1 ? 1 : 0;
  props->bold = p->options.Bold;
  props->italic = p->options.Italic;
  // A font size of zero or less becomes 0 here, so a negative value cannot wrap to a huge unsigned
  // one.
  props->size = p->options.FontSize > 0 ? (uint32_t)p->options.FontSize : 0;
  props->color = (int32_t)p->options.TextColor;
  props->highlightColor = (int32_t)p->options.TextBackColor;
  // A background that differs from the page is asked for; the builder
  // writes the colour only with the flag.
  props->highlight = p->options.TextBackColor != p->options.PageColor ? 1 : 0;
  std::snprintf(props->family, sizeof props->family, "%s", p->options.FaceName);
}

void TxtPage_GetPageSetup(const TxtPage* p, DocBuilderPageSetup* setup) {
  std::memset(setup, 0, sizeof *setup);
  // Pixels become inches: 816 pixels at 96 dpi give 8.5. A resolution of zero or less counts as
  // 96, which also avoids a division by zero.
  const double dpi = p->resolution > 0 ? p->resolution : 96;
  setup->width = p->pageWidth / dpi;
  setup->height = p->pageHeight / dpi;
  setup->marginTop = p->top / dpi;
  setup->marginBottom = p->bottom / dpi;
  setup->marginLeft = p->left / dpi;
  setup->marginRight = p->right / dpi;
}

int TxtPage_BeginDocCore(TxtPage* p) {
  if (!p) return VK_ERR_INVALID_PARAMETER;
  int st = p->builder.Bind(p->docCore);
  if (st < 1) return st;
  DocBuilderPageSetup setup;
  TxtPage_GetPageSetup(p, &setup);
  const TxtDocumentRecord document = {p->pageColor};
  st = p->builder.BeginDocument(&document);
  if (st >= 1) st = p->builder.SetSectionProps(&setup);
  if (st >= 1) st = p->builder.NewParagraph();
  if (st < 1) return st;
  st = p->builder.SetParagraphProps(&p->paragraph);
  if (st < 1) return st;
  TxtPage_GetTextProps(p, &p->textProps);
  return VK_SUCCESS;
}

int TxtPage_AddDocCoreLine(TxtPage* p, int32_t lineBreak, const wchar_t* text, int32_t count) {
  if (!p) return VK_ERR_INVALID_PARAMETER;
  if (text && count > 0) {
    int st = p->builder.NewTextProps();
    if (st >= 1) st = p->builder.SetTextProps(&p->textProps);
    if (st < 1) return st;
    // A wide character needs at most four UTF-8 bytes. The extra byte is withheld from the
    // conversion below, leaving room for a terminator.
    const size_t bytes = (size_t)count * 4 + 1;
    auto* utf8 = static_cast<char*>(V_LocalAllocInit(bytes, 1, VK_SRC));
    if (!utf8) return VK_ERR_NO_MEMORY;
    // NUL characters are dropped: each run between them is converted on its own.
    int n = 0;
    for (int32_t i = 0; i < count;) {
      if (text[i] == 0) {
        ++i;
        continue;
      }
      int32_t j = i;
      while (j < count && text[j] != 0) ++j;
      const int got = WideCharToMultiByte(VK_CP_UTF8, 0, text + i, j - i, utf8 + n, (int)bytes - 1 - n, nullptr, nullptr);
      if (got > 0) n += got;
      i = j;
    }
    // A line made only of NUL characters leaves n at 0; nothing is added and the 1 stands for
    // success.
    st = n > 0 ? p->builder.AddText(utf8) : 1;
    V_LocalFree(utf8, VK_SRC);
    if (st >= 1) st = p->builder.ApplyTextProps();
    if (st < 1) return st;
  }
  // A break closes the paragraph and opens the next at once, so TxtPage_EndDocCore finds an open
  // one.
  if (lineBreak) {
    int st = p->builder.EndParagraph();
    if (st >= 1) st = p->builder.NewParagraph();
    if (st >= 1) st = p->builder.SetParagraphProps(&p->paragraph);
    if (st < 1) return st;
  }
  return VK_SUCCESS;
}

int TxtPage_EndDocCore(TxtPage* p) {
  if (!p) return VK_ERR_INVALID_PARAMETER;
  int st = p->builder.EndParagraph();
  // The document is ended even if the paragraph failed; the paragraph's error is reported first.
  const int end = p->builder.EndDocument();
  if (st < 1) return st;
  return end < 1 ? end : VK_SUCCESS;
}
