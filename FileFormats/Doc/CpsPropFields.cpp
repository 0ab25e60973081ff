// Field recognition: the field types of instructions, the hiding of
// instruction text so that only the stored result takes room, TOC and
// hyperlink marks, form check boxes and drop-downs, and formula text.
#include <cstring>
#include <vector>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocPictures.h"
#include "FIBPropStream.h"

using namespace docread;

namespace {

constexpr uint16_t kBegin = 0x13, kSeparator = 0x14, kEnd = 0x15;

bool Match(const DocStory* s, int32_t j, const char* text) {
  for (int32_t k = 0; text[k]; ++k)
    if (j + k >= s->charCount || s->chars[j + k].ch != static_cast<uint8_t>(text[k])) return false;
  return true;
}

void Hide(DocCharRecord& c) {
  c.kind = kDocCharHidden;
  c.width = c.fineWidth = 0;
}

void HideFull(DocCharRecord& c) {
  Hide(c);
  c.height = c.lineHeight = c.baseHeight = c.baseLineHeight = 0;
}

// A field's type on its begin mark; false when memory runs out.
bool SetFieldType(DocStory* s, int32_t begin, int32_t type) {
  DocCharExtra* extra = DocStory_CharExtra(s, begin);
  if (!extra) return false;
  extra->fieldType = type;
  return true;
}

bool HiddenRun(const DocStory* s, const DocCharRecord& c) {
  if (!s->runs || c.run < 0 || c.run >= s->runCount) return false;
  return s->runs[c.run].hidden || s->runs[c.run].deleted;
}

bool Stops(const DocStory* s, int32_t j) {
  return j >= s->charCount || s->chars[j].ch == kSeparator || s->chars[j].ch == kEnd;
}

// Hides from j to the field's separator or end; the index of that stop.
int32_t HideToStop(DocStory* s, int32_t j) {
  int32_t idx = j;
  CpsProp_HideFieldCode(s, s->charCount, &idx, nullptr);
  return idx + 1 > j ? idx + 1 : j + 1;
}

int32_t CopyFormRecord(DocStory* s, int32_t begin, int32_t data, int32_t target, bool checkBox) {
  const DocCharRecord& from = s->chars[data];
  DocCharExtra* toExtra = DocStory_CharExtra(s, target);
  if (!toExtra) return -1;
  DocCharRecord& to = s->chars[target];
  int32_t status = VK_SUCCESS;
  if (!toExtra->picture) {
    toExtra->picture = static_cast<DocPictureRecord*>(Alloc(sizeof(DocPictureRecord), &status));
    if (!toExtra->picture) return -1;
    toExtra->picture->dataOffset = -1;
    ++s->attachments;
  }
  DocPictureRecord* p = toExtra->picture;
  if (checkBox) {
    p->checkBoxSize = DocChar_Extra(from).picture->checkBoxSize;
    p->checked = DocChar_Extra(from).picture->checked;
  } else {
    p->selected = DocChar_Extra(from).picture->selected;
    if (!p->entries && DocChar_Extra(from).picture->entryCount > 0 && DocChar_Extra(from).picture->entries) {
      const int32_t n = DocChar_Extra(from).picture->entryCount;
      p->entries = static_cast<DocDropDownEntry*>(Alloc(sizeof(DocDropDownEntry) * n, &status));
      if (!p->entries) return -1;
      for (int32_t k = 0; k < n; ++k) {
        const DocDropDownEntry& e = DocChar_Extra(from).picture->entries[k];
        auto* text = static_cast<uint16_t*>(Alloc((static_cast<size_t>(e.length) + 1) * 2, &status));
        if (!text) return -1;
        if (e.text && e.length > 0) std::memcpy(text, e.text, static_cast<size_t>(e.length) * 2);
        p->entries[k] = DocDropDownEntry{text, e.length};
        p->entryCount = k + 1;
      }
    }
  }
  to.width = from.width;
  to.fineWidth = from.fineWidth;
  to.height = from.height;
  to.baseHeight = from.baseHeight;
  to.lineHeight = from.lineHeight;
  to.baseLineHeight = from.baseLineHeight;
  if (checkBox) {
    s->chars[begin].height = from.height;
    s->chars[begin].baseHeight = from.baseHeight;
    for (int32_t e = target; e < s->charCount; ++e)
      if (s->chars[e].ch == kEnd) {
        s->chars[e].height = from.height;
        s->chars[e].baseHeight = from.baseHeight;
        break;
      }
  }
  return VK_SUCCESS;
}

// The runs of a form text field, from its begin to the first field end,
// marked for the grey the field is drawn on (not where a paragraph turns
// it off).
void MarkFormShading(DocStory* s, int32_t begin) {
  for (int32_t i = begin; i < s->charCount && s->chars[i].ch != kEnd; ++i) {
    const DocCharRecord& c = s->chars[i];
    if (!s->runs || c.run < 0 || c.run >= s->runCount) continue;
    if (s->paras && c.paragraph >= 0 && c.paragraph < s->paraCount && s->paras[c.paragraph].noFormShading) continue;
    s->runs[c.run].formShaded = 1;
  }
}

}  // namespace

int32_t CpsProp_CollectFieldText(DocStory* story, int32_t begin, int32_t limit, int32_t* index) {
  if (!story || !story->chars || !index || begin < 0 || begin >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  if (limit > story->charCount) limit = story->charCount;
  std::vector<uint16_t> text;
  int32_t i = *index + 1, last = *index;
  try {
    text.reserve(20);
    while (i < limit) {
      DocCharRecord& c = story->chars[i];
      if (c.ch == kSeparator || c.ch == kEnd) break;
      if (c.ch == kBegin) {
        // A nested field gives its result, not its instruction.
        Hide(c);
        last = i++;
        while (i < limit && story->chars[i].ch != kSeparator && story->chars[i].ch != kEnd) Hide(story->chars[i]), last = i++;
        if (i < limit && story->chars[i].ch == kSeparator) {
          Hide(story->chars[i]);
          last = i++;
          while (i < limit && story->chars[i].ch != kEnd) {
            text.push_back(story->chars[i].ch);
            Hide(story->chars[i]);
            last = i++;
          }
        }
        if (i < limit) Hide(story->chars[i]), last = i++;
        continue;
      }
      text.push_back(c.ch);
      Hide(c);
      last = i++;
    }
  } catch (const std::bad_alloc&) {
    return Doc_ReportAllocationFailure(text.size() * 2 + 40);
  }
  *index = last;
  if (text.empty()) return VK_SUCCESS;
  int32_t status = VK_SUCCESS;
  auto* copy = static_cast<uint16_t*>(Alloc((text.size() + 1) * 2, &status));
  if (!copy) return status;
  std::memcpy(copy, text.data(), text.size() * 2);
  DocCharExtra* extra = DocStory_CharExtra(story, begin);
  if (!extra) {
    Free(copy);
    return VK_ERR_NO_MEMORY;
  }
  if (extra->fieldText) Free(extra->fieldText);
  else ++story->attachments;
  extra->fieldText = copy;
  extra->fieldTextLength = static_cast<int32_t>(text.size());
  return VK_SUCCESS;
}

int32_t CpsProp_HideDocVariableResults(DocStory* story, int32_t first, int32_t limit) {
  if (!story || !story->chars) return VK_ERR_INVALID_PARAMETER;
  if (limit > story->charCount) limit = story->charCount;
  for (int32_t i = first < 0 ? 0 : first; i < limit; ++i) {
    if (story->chars[i].ch != kBegin || DocChar_Extra(story->chars[i]).fieldType != 64) continue;
    // Up to the variable's own end: a field nested in it ends before.
    int32_t k = i + 1;
    for (int32_t depth = 0; k < story->charCount && (story->chars[k].ch != kEnd || depth > 0); ++k) {
      if (story->chars[k].ch == kBegin) ++depth;
      if (story->chars[k].ch == kEnd) --depth;
      Hide(story->chars[k]);
    }
    i = k - 1;
  }
  return VK_SUCCESS;
}

int32_t CpsProp_ParseFieldCodes(DocStory* story, int32_t first, int32_t limit, int32_t* numPages) {
  if (!story || !story->chars) return VK_ERR_INVALID_PARAMETER;
  if (limit > story->charCount) limit = story->charCount;
  int32_t toc = -1, tocNested = 0;
  bool linkResult = false;
  for (int32_t i = first < 0 ? 0 : first; i < limit; ++i) {
    DocCharRecord& c = story->chars[i];
    bool lastOfInstruction = false;
    if (c.ch == kBegin) {
      if (toc >= 0) ++tocNested;
      c.width = c.fineWidth = 0;
      const int32_t begin = i;
      int32_t j = i + 1;
      while (!Stops(story, j)) {
        const uint16_t ch = story->chars[j].ch;
        int32_t type = -1;
        if (Match(story, j, "NUMPAGES")) {
          type = 26;
          if (numPages) *numPages = 1;
        } else if (Match(story, j, " DATE")) {
          type = 31;
        } else if (Match(story, j, " DOCVARIABLE")) {
          type = 64;
        } else if (Match(story, j, " TOC ")) {
          type = 13;
          toc = begin;
          tocNested = 0;
        } else if (Match(story, j, " IF ")) {
          type = 7;
        } else if (Match(story, j, "PAGE") || Match(story, j, "page")) {
          type = Match(story, j + 4, "REF") ? 0 : 33;
        } else if (Match(story, j, " REF")) {
          type = 0;
        } else if (Match(story, j, " SHAPE")) {
          type = 95;
        } else if (Match(story, j, "HYPERLINK")) {
          type = 88;
        } else if (Match(story, j, "FORMTEXT")) {
          type = 70;
        } else if (Match(story, j, " INCLUDEPICTURE") && story->charCount > 13) {
          type = DocChar_Extra(story->chars[begin]).fieldType;
        } else if (ch == '=') {
          Hide(story->chars[j]);
          int32_t at = j;
          const int32_t status = CpsProp_CollectFieldText(story, begin, story->charCount, &at);
          if (status != VK_SUCCESS) return status;
          if (!SetFieldType(story, begin, 32)) return VK_ERR_NO_MEMORY;
          j = at + 1;
          continue;
        } else if (j + 12 < limit && (Match(story, j, "FORMCHECKBOX") || Match(story, j, "FORMDROPDOWN"))) {
          const bool checkBox = story->chars[j + 4].ch == 'C';
          for (int32_t k = 0; k < 12; ++k) Hide(story->chars[j + k]);
          const int32_t data = j + 13, target = j + 14;
          if (story->chars[j + 12].ch == ' ' && data < story->charCount && story->chars[data].ch == 0x01) {
            const int32_t kind = checkBox ? kDocCharCheckBox : kDocCharDropDown;
            if (target < story->charCount) {
              story->chars[target].kind = kind;
              if (story->chars[data].kind == kind && DocChar_Extra(story->chars[data]).picture &&
                  CopyFormRecord(story, begin, data, target, checkBox) != VK_SUCCESS)
                return -1;
            }
            Hide(story->chars[j + 12]);
            j += 13;
          } else {
            if (checkBox && !SetFieldType(story, begin, 71)) return VK_ERR_NO_MEMORY;
            j += 12;
          }
          continue;
        }
        if (type >= 0) {
          if (!SetFieldType(story, begin, type)) return VK_ERR_NO_MEMORY;
          j = HideToStop(story, j);
        } else {
          Hide(story->chars[j]);
          ++j;
        }
      }
      if (DocChar_Extra(story->chars[begin]).fieldType == 70) MarkFormShading(story, begin);
      if (j < story->charCount && story->chars[j].ch == kSeparator && DocChar_Extra(story->chars[begin]).fieldType == 88 && toc >= 0)
        linkResult = true;
      i = j - 1;
      lastOfInstruction = i > begin;
    } else if (c.ch == kSeparator) {
      if (c.kind != kDocCharCheckBox && c.kind != kDocCharDropDown) c.width = c.fineWidth = 0;
    } else if (c.ch == kEnd) {
      if (toc >= 0) {
        if (tocNested == 0) {
          DocCharExtra* tocBegin = DocStory_CharExtra(story, toc);
          if (!tocBegin) return VK_ERR_NO_MEMORY;
          tocBegin->fieldEnd = i;
          toc = -1;
        } else {
          --tocNested;
        }
      }
      linkResult = false;
      if (c.kind != kDocCharCheckBox && c.kind != kDocCharDropDown) c.width = c.fineWidth = 0;
    } else if (c.ch == 0x1F || c.ch == 0x200D) {
      c.width = c.fineWidth = 0;
    }
    DocCharRecord& last = story->chars[i];
    if (HiddenRun(story, last) || lastOfInstruction) {
      if (last.ch == kBegin || last.kind == kDocCharCheckBox || last.kind == kDocCharFrameParaMark ||
          last.kind == kDocCharDropDown) {
        if (last.kind != kDocCharCheckBox && last.kind != kDocCharDropDown) last.width = last.fineWidth = 0;
      } else {
        HideFull(last);
      }
    } else if (toc >= 0 && linkResult && last.ch != kEnd && last.ch != kSeparator) {
      last.tocHyperlink = 1;
    }
  }
  return VK_SUCCESS;
}
