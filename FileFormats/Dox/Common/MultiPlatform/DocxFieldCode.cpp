// The complex-field state machine (w:fldChar begin / separate / end with the
// instruction texts collected by the run parser), simple fields, form-field
// data and HYPERLINK targets for the document builder.
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>

#include "DocBuilder.h"
#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxBuilderExport.h"
#include "DocxConv.h"
#include "DocxField.h"
#include "DocxLayout.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxStructs.h"
#include "DocxText.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_field_code_detail {

// The status of a cancelled run. LayOutFieldSpan and FieldEnd let it through even where they turn
// other failures into success.
constexpr int kFieldCancelled = -100;

bool FieldNamed(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Levels are tracked while measuring and nowhere else, so this does nothing in other passes. When
// the last level closes outside rendering, the table of contents flag goes with it.
void PopFieldLevel(DocxDocument* d) {
  if (!d->measuring || d->fieldLevelCount <= 0) return;
  --d->fieldLevelCount;
  d->fieldLevels[d->fieldLevelCount][0] = d->fieldLevels[d->fieldLevelCount][1] = 0;
  if (d->fieldLevelCount == 0 && !d->rendering) d->tocFlag = 0;
}

// The brace offset of the field open at depth (1-based), -1 when that level
// keeps none (deeper than the flags reach).
int32_t BraceOf(const DocxDocument* d, int32_t depth) {
  // Depth counts from 1 and the flags from 0, so depth 1 reads fieldFlags[0]. Callers must treat
  // -1 as "no instruction kept" and not index secondFieldText with it.
  if (depth < 1 || depth > kDocxMaxFieldFlags) return -1;
  // Real braces sit at 1 or beyond: 0 is a level that kept none.
  const int32_t offset = d->fieldFlags[depth - 1];
  return offset >= 1 && offset < d->secondFieldLength ? offset : -1;
}

void ClearFieldFlag(DocxDocument* d, int32_t index) {
  if (index >= 0 && index < kDocxMaxFieldFlags) d->fieldFlags[index] = 0;
}

// Text laid out as the field's result with the run, as one stretch.
int LayOutFieldSpan(DocxDocument* d, DocxRunProps* run, const char* text, size_t length) {
  // An empty stretch counts as laid out, so leading, trailing and doubled tabs need no special
  // case in LayOutFieldStretch.
  if (length == 0) return VK_SUCCESS;
  if (length > static_cast<size_t>(INT32_MAX - 1)) return VK_ERR_FORMAT;
  const DocxBodyCalls* calls = DocxBody_Calls(d);
  int status;
  try {
    status = calls->AddRunText(calls->user, d, nullptr, run, text, static_cast<int32_t>(length), 0, 0);
  } catch (...) {
    status = VK_ERR_EXCEPTION;
  }
  // A span whose layout threw is skipped and the document goes on; a cancellation or any other
  // failure reaches the caller.
  return status == kFieldCancelled ? kFieldCancelled : status == VK_ERR_EXCEPTION ? VK_SUCCESS : status;
}

// A result's text; its tabs (from w:tab in a collected result) step to the
// next stop where they stand.
int LayOutFieldStretch(DocxDocument* d, DocxRunProps* run, const char* text, size_t length) {
  if (!text || length == 0) return VK_SUCCESS;
  d->reader.paraHasText = 1;
  // Each round lays out the text before the next tab, then the tab itself. "a\tb" gives the span
  // "a", a tab step and the span "b"; a tab at the very end leaves length 0, and the next round
  // returns.
  for (;;) {
    const char* tab = static_cast<const char*>(std::memchr(text, '\t', length));
    const size_t before = tab ? static_cast<size_t>(tab - text) : length;
    int status = LayOutFieldSpan(d, run, text, before);
    if (status != VK_SUCCESS || !tab) return status;
    // A hidden run's tab takes no step, while the text around it still goes to AddRunText with its
    // run.
    if (!run || !run->vanish) {
      // tabFlush is set just for this one step and must be reset before the status is checked, or
      // a failure would leave it on for later tabs.
      d->tabFlush = 1;
      status = DocxText_TabStep(d, nullptr);
      d->tabFlush = 0;
      if (status != VK_SUCCESS) return status;
    }
    text = tab + 1;
    length -= before + 1;
  }
}

int LayOutFieldText(DocxDocument* d, DocxRunProps* run, const char* text) {
  return text ? LayOutFieldStretch(d, run, text, std::strlen(text)) : VK_SUCCESS;
}

// A result shown at the field's end: a cached one keeps the format of each
// run it was read in; an evaluated one (a page number) takes the end mark's
// run, as LibreOffice draws it.
int LayOutFieldResult(DocxDocument* d, DocxRunProps* run, const char* text, bool cached) {
  // The kept spans are offsets into fieldText, so they fit no other string. The comparison guards
  // that: a text that differs from the collected one is laid out whole with the end mark's run.
  if (cached && d->fieldText && text && std::strcmp(text, d->fieldText) == 0)
    return DocxField_LayOutCollected(d, run, LayOutFieldStretch);
  return LayOutFieldText(d, run, text);
}

// The text from mark on is now one inner field's evaluated result: it takes
// the format of that field's end mark run.
int FormatEvaluatedFrom(DocxDocument* d, int32_t mark, const DocxRunProps* run) {
  // The spans are in ascending order of start, so the first one at or past mark ends the part to
  // keep. With starts 0, 4, 9 and mark 4, one span stays and a new one begins at 4.
  int32_t kept = 0;
  while (kept < d->fieldSpanCount && d->fieldSpans[kept].start < mark) ++kept;
  d->fieldSpanCount = kept;
  return d->KeepFieldSpan(mark, run);
}

// An evaluated result the builder has no cached text for.
int BuilderFieldText(DocxDocument* d, const DocxRunProps* run, const char* text) {
  DocCoreBuilder* builder = d->builder;
  // No builder or an empty text is success, so callers can call this in every pass and follow it
  // with the layout.
  if (!builder || !text || !*text) return VK_SUCCESS;
  DocBuilderTextProps record;
  std::memset(&record, 0, sizeof record);
  DocxRunProps_ToTextProps(run, &record);
  // The order matters: a new set of text properties is opened and filled before the text is added,
  // and applied after it. The first failure stops the chain and is returned.
  int status = builder->NewTextProps();
  if (status == VK_SUCCESS) status = builder->SetTextProps(&record);
  if (status == VK_SUCCESS) status = builder->AddText(text);
  if (status == VK_SUCCESS) status = builder->ApplyTextProps();
  return status;
}

void ClearFormField(DocxDocument* d) {
  // Form data stays in the document from the mark that carried it until the field closes. Without
  // this reset the next form field would inherit the name, the checked state or the drop-down
  // text.
  std::memset(&d->formField, 0, sizeof d->formField);
  d->checkBoxColour = 0;
}

// The instruction read last ends with its field: a stray instruction after
// it must not be read as its continuation.
void DropInstruction(DocxDocument* d) {
  V_LocalFree(d->instructionText, VK_SRC);
  d->instructionText = nullptr;
}

// Returns the state to "no field being collected". It expects fieldDepth to be lowered already,
// because the depth then equals the index of the level that ended: after a single field it is 0
// and fieldFlags[0] is cleared.
void CloseField(DocxDocument* d) {
  d->FreeFieldTexts();
  ClearFieldFlag(d, d->fieldDepth);
  d->collectSecond = d->showCollected = d->collecting = 0;
  DropInstruction(d);
  ClearFormField(d);
  PopFieldLevel(d);
}

int FieldBegin(DocxDocument* d, bool locked) {
  DropInstruction(d);
  // At most five levels are recorded. In each pair the first entry marks a field still in its
  // instruction and the second one in its result; FieldSeparate swaps them.
  if (d->measuring && d->fieldLevelCount < 5) {
    d->fieldLevels[d->fieldLevelCount][0] = 1;
    d->fieldLevels[d->fieldLevelCount][1] = 0;
    ++d->fieldLevelCount;
  }
  const int32_t enclosing = d->secondFieldText ? d->fieldDepth : 0;
  const size_t collected = d->fieldText ? std::strlen(d->fieldText) : 0;
  // The mark is the length of the outer result collected so far, and so the place where this
  // field's own result will start. It is -1 when the field begins inside an instruction, has no
  // field around it, or the outer result is already past the bound; FieldEndCollected picks its
  // branch by it.
  const int32_t mark = enclosing > 0 && d->showCollected && collected <= static_cast<size_t>(kDocxMaxFieldCodeBytes)
                           ? static_cast<int32_t>(collected)
                           : -1;
  if (d->secondFieldText) {
    const int32_t old = d->secondFieldLength;
    if (old > kDocxMaxFieldCodeBytes) {
      // Past the bound the field only counts: its instruction is not kept.
      if (d->fieldDepth < INT32_MAX) ++d->fieldDepth;
      // The level just opened has index fieldDepth - 1. Its flag is cleared so that BraceOf
      // answers -1 and does not return the offset of an earlier field at the same depth.
      ClearFieldFlag(d, d->fieldDepth - 1);
      if (d->fieldDepth <= kDocxMaxFieldFlags) {
        d->fieldResultMarks[d->fieldDepth - 1] = -1;
        d->fieldLocks[d->fieldDepth - 1] = locked;
      }
    } else {
      const int status = DocxConv_AppendText(&d->secondFieldText, " {");
      if (status != VK_SUCCESS) {
        // Without its brace the nesting could no longer be matched, so all the collected texts are
        // given up on failure.
        d->FreeFieldTexts();
        return status;
      }
      d->secondFieldLength = old + 2;
      if (d->fieldDepth < INT32_MAX) ++d->fieldDepth;
      if (d->fieldDepth <= kDocxMaxFieldFlags) {
        // The appended text is a blank and a brace, so the brace sits one past the old length:
        // with 10 bytes collected it is at 11 and the new length is 12. KeepInOuterResult relies
        // on that blank when it cuts at brace - 1.
        d->fieldFlags[d->fieldDepth - 1] = old + 1;
        d->fieldResultMarks[d->fieldDepth - 1] = mark;
        d->fieldLocks[d->fieldDepth - 1] = locked;
      }
    }
  } else {
    const int status = DocxConv_AppendText(&d->secondFieldText, " {");
    if (status != VK_SUCCESS) return status;
    // The outermost field starts the text with the same blank and brace, hence length 2 and brace
    // offset 1. It has no outer result, so its mark is -1.
    d->secondFieldLength = 2;
    d->fieldDepth = 1;
    d->fieldFlags[0] = 1;
    d->fieldResultMarks[0] = -1;
    d->fieldLocks[0] = locked;
  }
  // From here on runs belong to the instruction, until FieldSeparate switches to the result.
  d->collectSecond = 1;
  d->showCollected = 0;
  return VK_SUCCESS;
}

int FieldSeparate(DocxDocument* d) {
  // collecting decides how FieldEnd finishes the field. It stays on for fields whose result is put
  // together at the end, and is turned off below for form text and tables of contents, which take
  // other branches there.
  d->collecting = 1;
  d->formTextFlag = 0;
  if (d->instructionText) {
    if (DocxField_FirstWordIs(d->instructionText, "FORMTEXT")) {
      if (!d->measuring) d->formTextFlag = 1;
      d->collecting = 0;
    } else if (DocxField_FirstWordIs(d->instructionText, "TOC")) {
      d->tocFlag = 1;
      d->collecting = 0;
    }
  }
  // Moves the innermost recorded level from its instruction to its result.
  if (d->measuring && d->fieldLevelCount >= 1 && d->fieldLevelCount <= 5) {
    d->fieldLevels[d->fieldLevelCount - 1][0] = 0;
    d->fieldLevels[d->fieldLevelCount - 1][1] = 1;
  }
  d->collectSecond = 0;
  d->showCollected = 1;
  return VK_SUCCESS;
}

// The check box of a FORMCHECKBOX: a picture for the builder, a box drawn
// in the line by the layout's line breaker (a stand-in for it gets the box
// character).
int ShowCheckBox(DocxDocument* d, DocxRunProps* run) {
  // The box is drawn directly when there is no builder and the calls in use are the layout's own.
  // Otherwise the builder gets its picture first and the box goes through the normal run text
  // path.
  if (!d->builder && run && DocxBody_Calls(d) == DocxText_Calls()) {
    d->reader.paraHasText = 1;
    return DocxParser_LayOutCheckBox(d, run);
  }
  const char* box = d->formField.checked ? "\xE2\x98\x92" : "\xE2\x98\x90";
  int status = DocxParser_BuilderCheckBox(d, run);
  if (status != VK_SUCCESS) return status;
  return LayOutFieldText(d, run, box);
}

// A field that began inside the result of the field around it: its result
// (evaluated, else its cached text) stays part of that result, and its
// instruction leaves the instruction text.
int KeepInOuterResult(DocxDocument* d, const DocxRunProps* run, int32_t ended, int32_t brace, const char* instruction,
                      const char* result, bool locked) {
  int evaluated = 0;
  if (DocxParser_IsFieldInstruction(instruction, nullptr, &evaluated) != 1) return VK_ERR_NO_MEMORY;
  // A locked field keeps its cached text, even of a kind that could be evaluated.
  if (locked) evaluated = 0;
  const std::string collected = d->fieldText ? d->fieldText : "";
  const size_t mark = std::min(static_cast<size_t>(d->fieldResultMarks[ended]), collected.size());
  // Everything before the mark belongs to the outer field; what follows is the inner field's
  // cached text. With "Page 9" collected, mark 5 and the evaluated result "12", the outer result
  // becomes "Page 12".
  const std::string kept = collected.substr(0, mark) + (evaluated ? std::string(result) : collected.substr(mark));
  char* text = nullptr;
  // The new text is built in full before the old one is released, because fieldText is kernel
  // memory the document owns and the std::string is gone on return.
  if (DocxConv_AppendText(&text, kept.c_str()) != VK_SUCCESS) {
    d->FreeFieldTexts();
    return VK_ERR_NO_MEMORY;
  }
  V_LocalFree(d->fieldText, VK_SRC);
  d->fieldText = text;
  // Just an evaluated result needs new spans. A cached one leaves the text as it was, so the
  // offsets still fit.
  if (evaluated && FormatEvaluatedFrom(d, static_cast<int32_t>(mark), run) != VK_SUCCESS) {
    d->FreeFieldTexts();
    return VK_ERR_NO_MEMORY;
  }
  if (brace >= 1) {
    // Cuts the inner field out of the instruction text: in " {A {B" the inner brace is at 4, so
    // the text ends at 3 as " {A" and the outer instruction reads as before.
    d->secondFieldText[brace - 1] = 0;  // from the blank before its brace
    d->secondFieldLength = brace - 1;
  }
  ClearFieldFlag(d, ended);
  d->fieldResultMarks[ended] = -1;
  // The field around it is again in its result, so following runs are added there and its own end
  // mark comes back to FieldEndCollected.
  d->collectSecond = 0;
  d->showCollected = 1;
  d->collecting = 1;
  DropInstruction(d);
  ClearFormField(d);
  PopFieldLevel(d);
  return VK_SUCCESS;
}

// The end of a field whose instruction was kept: evaluated from the inside
// out, the result either shown (outermost) or put into the outer instruction.
int FieldEndCollected(DocxDocument* d, DocxRunProps* run) {
  // The brace has to be looked up before the depth is lowered below. A level without one gives an
  // empty instruction and is still counted and closed.
  const int32_t brace = BraceOf(d, d->fieldDepth);
  std::string instruction;
  if (brace >= 0) instruction.assign(d->secondFieldText + brace + 1);
  const int32_t ended = d->fieldDepth - 1;  // index of the ending level
  d->fieldDepth = ended > 0 ? ended : 0;
  DocxFieldResult result = {nullptr, 0};
  int32_t kind = 0;
  int status = DocxFieldResult_Reserve(&result, 128) ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  // A locked field is never brought up to date (a fixed date shows the day
  // it was written, not today, and a sequence does not count); a check box
  // or drop-down still draws.
  const bool locked = ended >= 0 && ended < kDocxMaxFieldFlags && d->fieldLocks[ended] &&
                      !DocxField_FirstWordIs(instruction.c_str(), "FORMCHECKBOX") &&
                      !DocxField_FirstWordIs(instruction.c_str(), "FORMDROPDOWN");
  if (status == VK_SUCCESS && locked) {
    // The lock bypasses DocxParser_FieldResult altogether, so nothing is evaluated and the cached
    // text, or an empty one, is the result.
    if (!DocxFieldResult_Set(&result, d->fieldText ? d->fieldText : "")) status = VK_ERR_NO_MEMORY;
  } else if (status == VK_SUCCESS) {
    status = DocxParser_FieldResult(d, instruction.c_str(), &result, &kind);
  }
  if (status == VK_SUCCESS && kind == 3) {
    // A date takes the place of the field like any result, nested ones too.
    if (d->fieldOutputMode == 0) {
      status = DocxParser_EvaluateField(d, instruction.c_str(), static_cast<int32_t>(instruction.size()), &result);
      // 2 means there is no value, which shows as nothing; 0 is no failure either, so both go on
      // as success and not as an error that would end the field.
      if (status == 2) {
        result.text[0] = 0;
        status = VK_SUCCESS;
      } else if (status == 0) {
        status = VK_SUCCESS;
      }
    }
    // With the kind back at 0 an empty date is treated like any other empty result and does not
    // fall through to the form fields at the end.
    kind = 0;
  }
  if (status != VK_SUCCESS) {
    DocxFieldResult_Free(&result);
    d->FreeFieldTexts();
    return status;
  }
  const char* text = result.text ? result.text : "";
  // Check boxes and drop-downs come without text and with kind 1 or 2, so they skip this block.
  // Every other result, an empty one too, is placed here.
  if (*text || kind == 0) {
    if (d->fieldDepth == 0) {
      int evaluated = 1;
      status = DocxParser_IsFieldInstruction(instruction.c_str(), nullptr, &evaluated);
      // The cached flag chooses the format: a locked or unevaluated field keeps the runs it was
      // read in, an evaluated one takes the end mark's run.
      if (status == 1) status = LayOutFieldResult(d, run, text, locked || !evaluated);
      if (status == VK_SUCCESS) CloseField(d);
    } else if (ended >= 0 && ended < kDocxMaxFieldFlags && d->fieldResultMarks[ended] >= 0) {
      status = KeepInOuterResult(d, run, ended, brace, instruction.c_str(), text, locked);
    } else {
      if (brace >= 0 && d->secondFieldLength - (brace + 1) >= 0) {
        // The inner instruction after its brace gives way to its result.
        d->secondFieldText[brace + 1] = 0;
        d->secondFieldLength = brace + 1;
        const size_t add = std::strlen(text);
        // A result that would push the instruction past its bound is left out, but the closing
        // brace is still written so that the braces stay paired.
        if (d->secondFieldLength + static_cast<int64_t>(add) + 2 > kDocxMaxFieldCodeBytes) text = "";
        status = DocxConv_AppendText(&d->secondFieldText, text);
        if (status == VK_SUCCESS) status = DocxConv_AppendText(&d->secondFieldText, "} ");
        if (status != VK_SUCCESS) {
          d->FreeFieldTexts();
        } else {
          d->secondFieldLength += static_cast<int32_t>(std::strlen(text)) + 2;
        }
      }
      if (status == VK_SUCCESS) {
        ClearFieldFlag(d, ended);
        // Back to collecting the outer instruction. The inner cached result is freed here, as it
        // would otherwise become the start of the outer field's result.
        d->collectSecond = 1;
        d->showCollected = 0;
        d->collecting = 1;
        d->FreeFieldResult();
        DropInstruction(d);
        ClearFormField(d);
        PopFieldLevel(d);
      }
    }
    DocxFieldResult_Free(&result);
    return status;
  }
  // Form fields are shown in output mode 0 and in other modes just closed. They are shown before
  // CloseField, which wipes the formField data they read.
  if (d->fieldOutputMode == 0) {
    if (kind == 1) {
      status = ShowCheckBox(d, run);
    } else if (kind == 2) {
      d->formTextFlag = 1;
      d->reader.paraHasText = 1;
      status = BuilderFieldText(d, run, d->formField.dropDownText);
      if (status == VK_SUCCESS) status = LayOutFieldText(d, run, d->formField.dropDownText);
      d->formTextFlag = 0;
    }
  }
  DocxFieldResult_Free(&result);
  if (status != VK_SUCCESS) return status;
  CloseField(d);
  return VK_SUCCESS;
}

int FieldEnd(DocxDocument* d, DocxRunProps* run) {
  // The order of these branches matters. A kept instruction is evaluated, a dropped one falls back
  // to its cached text, form text and rendering are handled next, and what remains just counts the
  // depth down.
  if (d->collecting && d->secondFieldText) return FieldEndCollected(d, run);
  if (d->collecting && d->fieldDepth > 0) {
    // The instruction was dropped (a table of contents, or a form field
    // closed early): the cached text collected so far is still the result.
    d->fieldDepth = 0;
    int status = VK_SUCCESS;
    if (d->showCollected && d->fieldText) status = LayOutFieldResult(d, run, d->fieldText, true);
    // A cancellation is passed on before the field is closed; any other layout failure is dropped,
    // the field is closed and the document goes on.
    if (status == kFieldCancelled) return status;
    CloseField(d);
    return VK_SUCCESS;
  }
  if (d->formTextFlag && !d->measuring) {
    d->formTextFlag = 0;
    // The collected state is cleared once the outermost field ends. Until then an inner form text
    // field just lowers the depth and leaves the outer texts alone.
    if (d->fieldDepth > 0) --d->fieldDepth;
    if (d->fieldDepth == 0) {
      d->FreeFieldTexts();
      ClearFieldFlag(d, 0);
      d->collectSecond = d->showCollected = d->collecting = 0;
      DropInstruction(d);
      PopFieldLevel(d);
    }
    return VK_SUCCESS;
  }
  if (d->rendering && d->fieldLevelCount == 0) {
    d->tocFlag = 0;
    return VK_SUCCESS;
  }
  // Stray ends never take the depth below 0.
  if (d->fieldDepth > 0 && --d->fieldDepth == 0) DropInstruction(d);
  PopFieldLevel(d);
  if (!d->measuring && d->fieldDepth == 0) d->tocFlag = 0;
  return VK_SUCCESS;
}

// Cached runs of a simple field, with the containers that may hold them.
int ShowCachedFieldRuns(DocxDocument* d, const pugi::xml_node& container, DocxFlowContext* flow, int32_t runOffset,
                        const DocxRunProps* start) {
  // Content controls and smart tags can nest inside each other, so the recursion is bounded. The
  // check comes before the increment, so the early return leaves the counter balanced.
  if (d->reader.bodyNesting >= kDocxMaxBodyNesting) return VK_ERR_FORMAT;
  ++d->reader.bodyNesting;
  int status = VK_SUCCESS;
  for (pugi::xml_node child = container.first_child(); child && status == VK_SUCCESS; child = child.next_sibling()) {
    if (FieldNamed(child, "w:r")) {
      // Each run starts from the format the field had, since parsing a run changes currentRun and
      // the next one would otherwise inherit it.
      DocxRunProps::CopyFrom(d->currentRun, start, 1);
      status = DocxParser_ParseRun(d, child.first_child().internal_object(), flow, d->currentRun, runOffset);
      // A run that threw is skipped so that the rest of the cached result still shows.
      if (status == VK_ERR_EXCEPTION) status = VK_SUCCESS;
    } else if (FieldNamed(child, "w:ins")) {
      const DocxBodyCalls* calls = DocxBody_Calls(d);
      status = calls->LayoutRunsOf(calls->user, d, child.first_child().internal_object(), flow);
    } else if (FieldNamed(child, "w:sdt") || FieldNamed(child, "w:smartTag")) {
      // A container gets a zeroed flow context of its own, freed after the recursion whatever its
      // status. A w:sdt keeps its runs one element deeper, in w:sdtContent; a w:smartTag holds
      // them directly.
      DocxFlowContext fresh;
      std::memset(&fresh, 0, sizeof fresh);
      fresh.drawObjectsNow = 1;
      const pugi::xml_node content = FieldNamed(child, "w:sdt") ? child.child("w:sdtContent") : child;
      status = ShowCachedFieldRuns(d, content, &fresh, runOffset, start);
      DocxFreeFlowContext(&fresh);
    }
  }
  --d->reader.bodyNesting;
  return status;
}

}  // namespace docx_field_code_detail

int DocxField_LayOutCollected(DocxDocument* document, DocxRunProps* fallback, DocxFieldStretchLayOut layOut) {
  if (!document || !layOut || !document->fieldText) return VK_SUCCESS;
  const char* text = document->fieldText;
  const size_t length = std::strlen(text);
  size_t at = 0;
  int status = VK_SUCCESS;
  // Stretch -1 is the text before the first kept run.
  for (int32_t i = -1; i < document->fieldSpanCount && status == VK_SUCCESS && at < length; ++i) {
    // A stretch ends where the next span starts, clamped to the text. With "Page 12" and spans at
    // 0 and 5, stretch -1 is empty, stretch 0 is "Page " and stretch 1 is "12". Without spans,
    // stretch -1 is the whole text with the fallback run.
    const size_t end = i + 1 < document->fieldSpanCount
                           ? std::min(length, static_cast<size_t>(std::max(document->fieldSpans[i + 1].start, 0)))
                           : length;
    // Where spans share a start, the earlier ones are empty and the last one formats the text.
    if (end <= at) continue;
    status = layOut(document, i < 0 ? fallback : &document->fieldSpans[i].run, text + at, end - at);
    at = end;
  }
  return status;
}

int DocxParser_FieldResult(DocxDocument* document, const char* instruction, DocxFieldResult* result, int32_t* kind) {
  using namespace docx_field_code_detail;
  if (!document || !result || !kind) return VK_ERR_INVALID_PARAMETER;
  *kind = 0;
  int evaluated = 0;
  if (DocxParser_IsFieldInstruction(instruction, nullptr, &evaluated) != 1) return VK_ERR_NO_MEMORY;
  // A field that is not evaluated gets its cached text. Form fields and dates only set the kind
  // and leave result as it was, for FieldEndCollected to fill or draw.
  if (evaluated) {
    if (DocxField_FirstWordIs(instruction, "FORMCHECKBOX")) {
      *kind = 1;
    } else if (DocxField_FirstWordIs(instruction, "FORMDROPDOWN")) {
      *kind = 2;
    } else if (DocxField_FirstWordIs(instruction, "DATE") || DocxField_FirstWordIs(instruction, "TIME")) {
      *kind = 3;
    } else {
      const int32_t length = static_cast<int32_t>(std::strlen(instruction));
      const int status = DocxParser_EvaluateField(document, instruction, length, result);
      // Below 1 there is no result: 0 for an instruction without a word and negative values for
      // failures go back unchanged. 2 is a formula without value, which shows its cached text.
      if (status < 1) return status;
      if (status == 2 && !DocxFieldResult_Set(result, document->fieldText)) return VK_ERR_NO_MEMORY;
    }
  } else if (document->fieldText && !DocxFieldResult_Set(result, document->fieldText)) {
    return VK_ERR_NO_MEMORY;
  }
  return DocxCallStatusCallback(document->status);
}

int DocxParser_FieldChar(DocxDocument* document, pugi::xml_node_struct* fldChar, DocxFlowContext* flow,
                         DocxRunProps* run) {
  using namespace docx_field_code_detail;
  (void)flow;
  if (!document || !fldChar || !run) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node element(fldChar);
  // A locked field shows its cached result (w:dirty changes nothing).
  if (const pugi::xml_node data = element.child("w:ffData"))
    DocxParser_ReadFormFieldData(document, data.internal_object(), &document->formField);
  // Form data is read before the type is looked at, because it has to be in formField by the time
  // the field ends. An absent or unknown type changes no field state.
  const char* type = element.attribute("w:fldCharType").value();
  int status = VK_SUCCESS;
  if (std::strcmp(type, "begin") == 0)
    status = FieldBegin(document, DocxRead_IsOn(element.attribute("w:fldLock").value(), 0) != 0);
  else if (std::strcmp(type, "separate") == 0)
    status = FieldSeparate(document);
  else if (std::strcmp(type, "end") == 0)
    status = FieldEnd(document, run);
  if (status != VK_SUCCESS) return status;
  return DocxCallStatusCallback(document->status);
}

int DocxParser_ReadFormFieldData(DocxDocument* document, pugi::xml_node_struct* ffData, DocxFormFieldData* record) {
  if (!document || !record) return VK_ERR_INVALID_PARAMETER;
  for (pugi::xml_node child = pugi::xml_node(ffData).first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "w:name") == 0) {
      DocxConv_CopyBounded(record->name, sizeof record->name, child.attribute("w:val").value());
    } else if (std::strcmp(name, "w:checkBox") == 0) {
      for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
        const char* itemName = item.name();
        const pugi::xml_attribute val = item.attribute("w:val");
        if (std::strcmp(itemName, "w:size") == 0 && val)
          record->checkBoxSize = DocxRead_Int(val.value());
        else if (std::strcmp(itemName, "w:sizeAuto") == 0)
          record->checkBoxSize = document->currentRun ? document->currentRun->size : 0;
        else if (std::strcmp(itemName, "w:default") == 0 && val)
          record->checked = DocxRead_IsOn(val.value(), 0);
        else if (std::strcmp(itemName, "w:checked") == 0)
          record->checked = val ? DocxRead_IsOn(val.value(), 1) : 1;
      }
    } else if (std::strcmp(name, "w:ddList") == 0) {
      // Entries count from 0 and the selection defaults to 0, so without a w:result the first
      // entry is taken; with a w:result of 2 it is the third. A w:result affects just the entries
      // that follow it, and an index past the list copies nothing.
      int64_t selected = 0, entry = 0;
      for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
        if (std::strcmp(item.name(), "w:result") == 0) {
          selected = item.attribute("w:val") ? DocxRead_Int(item.attribute("w:val").value()) : 0;
        } else if (std::strcmp(item.name(), "w:listEntry") == 0) {
          if (entry == selected)
            DocxConv_CopyBounded(record->dropDownText, sizeof record->dropDownText, item.attribute("w:val").value());
          ++entry;
        }
      }
    }
  }
  return VK_SUCCESS;
}

int DocxParser_HyperlinkFieldRun(DocxDocument* document, const DocxRunProps* run) {
  using namespace docx_field_code_detail;
  if (!document || !run) return VK_ERR_INVALID_PARAMETER;
  if (!document->builder || !document->secondFieldText) return VK_SUCCESS;
  // Looks at the innermost open field alone. Its instruction runs from after the brace to the end
  // of the text, as inner fields are cut out or replaced when they end.
  const int32_t brace = BraceOf(document, document->fieldDepth);
  if (brace < 0) return VK_SUCCESS;
  const char* instruction = document->secondFieldText + brace + 1;
  if (!DocxField_FirstWordIs(instruction, "HYPERLINK")) return VK_SUCCESS;
  const char* open = std::strchr(instruction, '"');
  const char* close = open ? std::strchr(open + 1, '"') : nullptr;
  if (!close) return VK_SUCCESS;
  const size_t length = static_cast<size_t>(close - open - 1);
  DocBuilderTextProps record;
  // An empty target, or one that does not fit with its terminator, is left out whole, since a
  // shortened address would lead elsewhere.
  if (length < 1 || length >= sizeof record.hyperlink) return VK_SUCCESS;
  std::memset(&record, 0, sizeof record);
  // The run's properties are converted first and the target is written after them, so the
  // conversion cannot overwrite it.
  DocxRunProps_ToTextProps(run, &record);
  std::memcpy(record.hyperlink, open + 1, length);
  record.hyperlink[length] = 0;
  return document->builder->SetTextProps(&record);
}

int DocxParser_ParseSimpleField(DocxDocument* document, pugi::xml_node_struct* fldSimple, DocxFlowContext* flow,
                                int32_t runOffset) {
  using namespace docx_field_code_detail;
  if (!document || !fldSimple || !document->currentRun) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node field(fldSimple);
  const int32_t dirty = DocxRead_IsOn(field.attribute("w:dirty").value(), 0);
  const pugi::xml_attribute lockAttribute = field.attribute("w:fldLock");
  const int32_t locked = lockAttribute ? DocxRead_IsOn(lockAttribute.value(), 0) : 0;
  if (locked && dirty) return VK_SUCCESS;
  const pugi::xml_attribute instr = field.attribute("w:instr");
  if (!locked && instr) {
    // These two are worked out anew and their cached runs are not read. Builder and layout both
    // get the text, with the format of the current run.
    if (DocxField_FirstWordIs(instr.value(), "PAGE") || DocxField_FirstWordIs(instr.value(), "NUMPAGES")) {
      DocxFieldResult result = {nullptr, 0};
      int status = DocxFieldResult_Reserve(&result, 128) ? VK_SUCCESS : VK_ERR_NO_MEMORY;
      if (status == VK_SUCCESS) status = DocxParser_EvaluateField(document, instr.value(), 0, &result);
      // 2 means no value and shows nothing, as success. 0 and negative values are returned as they
      // are.
      if (status > 0 && status != 2) {
        status = BuilderFieldText(document, document->currentRun, result.text);
        if (status == VK_SUCCESS) status = LayOutFieldText(document, document->currentRun, result.text);
      } else if (status == 2) {
        status = VK_SUCCESS;
      }
      DocxFieldResult_Free(&result);
      return status;
    }
  }
  // Parsing the cached runs changes currentRun, so its format is copied aside: the copy is the
  // start for each run and is put back afterwards, also when a run failed, so that text after the
  // field keeps its own format.
  auto* start = static_cast<DocxRunProps*>(V_LocalAlloc(sizeof(DocxRunProps), 1, VK_SRC));
  if (!start) return VK_ERR_NO_MEMORY;
  DocxRunProps::CopyFrom(start, document->currentRun, 1);
  const int status = ShowCachedFieldRuns(document, field, flow, runOffset, start);
  DocxRunProps::CopyFrom(document->currentRun, start, 1);
  V_LocalFree(start, VK_SRC);
  return status;
}
