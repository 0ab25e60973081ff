/*
 * Turns picture and shape groups of an RTF story into RtfDrawingObject trees and frees them again.
 * RtfTranslator_DrawingObject starts the work: it reads the group through the readers here and,
 * once that has succeeded, hangs the object on a new run of the story. The readers share one
 * convention: they start behind the word that opened their group, with depth 1, and stop in front
 * of its closing brace, which the caller then reads and counts. Image bytes stay in the file, and
 * a picture keeps their offset and length. RtfDrawing_HorizontalRule works from the stored
 * properties alone.
 */
#include "RtfDrawing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "RtfFilter.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfParser.h"
#include "RtfStrings.h"
#include "RtfTables.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// Appends a zeroed entry, or returns null with the reason in status. The array grows by 20 entries
// up to 1000000; beyond that the result is VK_ERR_FORMAT. The pointer holds only until the next
// AddProp on the same list, since growing may move the array. A picture inside an entry has its
// own list, so reading it does not move the entry.
RtfShapePropEntry* AddProp(RtfShapeProps* props, int* status) {
  if (props->count >= props->capacity) {
    const int32_t grown = props->capacity + 20;
    if (grown > 1000000) {
      *status = VK_ERR_FORMAT;
      return nullptr;
    }
    auto* bigger = static_cast<RtfShapePropEntry*>(
        RtfMem_Realloc(props->entries, sizeof(RtfShapePropEntry) * grown, __LINE__));
    if (!bigger) {
      *status = RtfMem_Failed(sizeof(RtfShapePropEntry) * grown);
      return nullptr;
    }
    props->entries = bigger;
    props->capacity = grown;
  }
  RtfShapePropEntry* entry = &props->entries[props->count++];
  // The entry is counted already, so null pointers let FreeProps release it even if its reading
  // breaks off.
  std::memset(entry, 0, sizeof *entry);
  return entry;
}

// Leaves an empty list behind, so a second call has nothing to free. RtfPicture_Free calls back
// into this function, because a property's picture has properties of its own.
void FreeProps(RtfShapeProps* props) {
  for (int32_t i = 0; i < props->count; ++i) {
    RtfStr_Free(props->entries[i].value);
    RtfPicture_Free(props->entries[i].picture);
  }
  RtfMem_Free(props->entries, __LINE__);
  *props = RtfShapeProps{};
}

RtfPicture* NewPicture(int* status) {
  auto* picture = RtfMem_New<RtfPicture>(__LINE__);
  if (!picture) {
    *status = RtfMem_Failed(sizeof(RtfPicture));
    return nullptr;
  }
  picture->picscalex = picture->picscaley = 100;
  // Zero is a possible file offset, so -1 marks a picture whose data has not been met;
  // RtfTranslator_ReadPicture tests for it.
  picture->dataOffset = -1;
  return picture;
}

int ReadShapeProperty(RtfDocument* document, RtfInputReader* reader, RtfParserState* story,
                      RtfShapePropEntry* entry);

// The rest of a \sv group holding a \pict: the entry's picture.
int ReadPropertyPicture(RtfDocument* document, RtfInputReader* reader, RtfParserState* story,
                        RtfShapePropEntry* entry) {
  // The group's own brace was read before the call. In "\sv {\pict ...}}" the inner brace raises
  // the depth to 2, RtfTranslator_ReadPicture stops in front of its partner, and the last brace
  // brings the depth to 0.
  int32_t depth = 1;
  for (;;) {
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      // Stepping back leaves the brace to the caller, whose own depth would otherwise stay one too
      // high.
      if (--depth == 0) return reader->Seek(-1, 1) < 0 ? VK_ERR_FILE_READ : VK_SUCCESS;
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepMode(reader, story, &token);
      if (status != VK_SUCCESS) return status;
      if (token.keyword.id == kRtfKw_pict && !entry->picture) {
        entry->picture = NewPicture(&status);
        if (!entry->picture) return status;
        status = RtfTranslator_ReadPicture(document, reader, story, entry->picture);
        if (status != VK_SUCCESS) return status;
      }
    }
  }
}

// Fills an entry from the rest of its \sp group. For "{\sp{\sn fHorizRule}{\sv 1}}" the \sn word
// sets nameNext and the next text becomes the name; \sv does the same for the value. The name has
// to come first, as it decides whether \sv is read as text or as a picture.
int ReadShapeProperty(RtfDocument* document, RtfInputReader* reader, RtfParserState* story,
                      RtfShapePropEntry* entry) {
  int32_t depth = 1;
  bool nameNext = false, valueNext = false;
  for (;;) {
    const int64_t pos = reader->Tell();
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      if (--depth == 0) return reader->Seek(-1, 1) < 0 ? VK_ERR_FILE_READ : Rtf_StatusCheck(document->statusRecord);
      // The end of a group ends the wait for text, so an empty \sn or \sv group cannot claim text
      // that follows it.
      nameNext = valueNext = false;
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepMode(reader, story, &token);
      if (status != VK_SUCCESS) return status;
      const int id = token.keyword.id;
      if (id == kRtfKw_sn) {
        nameNext = true;
      } else if (id == kRtfKw_sv) {
        const char* n = entry->name;
        if (!std::strcmp(n, "pib") || !std::strcmp(n, "pibPrint") || !std::strcmp(n, "fillBlip") ||
            !std::strcmp(n, "lineFillBlip")) {
          status = ReadPropertyPicture(document, reader, story, entry);
          if (status != VK_SUCCESS) return status;
        } else {
          valueNext = true;
        }
      } else if (id == kRtfKw_svb) {
        status = RtfTranslator_SkipGroup(document, reader);
        if (status != VK_SUCCESS) return status;
      }
    } else {
      reader->Seek(pos, 0);
      char text[1024];
      int32_t kept = 0;
      status = RtfParser_ReadPlainText(reader, text, static_cast<int32_t>(sizeof text) - 1, &kept, nullptr);
      if (status != VK_SUCCESS) return status;
      if (nameNext) {
        const int32_t n = kept < 29 ? kept : 29;
        std::memcpy(entry->name, text, static_cast<size_t>(n));
        entry->name[n] = 0;
        nameNext = false;
      } else if (valueNext) {
        // A second \sv text replaces the first. Clearing the pointer keeps FreeProps from freeing
        // the old block again should the copy fail.
        RtfStr_Free(entry->value);
        entry->value = nullptr;
        status = RtfStr_Copy(&entry->value, static_cast<size_t>(kept), text, 1);
        if (status != VK_SUCCESS) return status;
        valueNext = false;
      }
    }
  }
}
}  // namespace

void RtfPicture_Free(RtfPicture* picture) {
  if (!picture) return;
  FreeProps(&picture->props);
  RtfMem_Free(picture, __LINE__);
}

void RtfShape_Free(RtfShape* shape) {
  if (!shape) return;
  RtfPicture_Free(shape->picture);
  for (int32_t i = 0; i < shape->childCount; ++i) RtfShape_Free(shape->children[i]);
  RtfMem_Free(shape->children, __LINE__);
  if (shape->text) {
    RtfParserState_Free(shape->text);
    RtfMem_Free(shape->text, __LINE__);
  }
  FreeProps(&shape->props);
  RtfMem_Free(shape, __LINE__);
}

// Goes by the pointers and not by kind, so RtfTranslator_DrawingObject can discard an object that
// is only partly built.
void RtfDrawingObject_Free(RtfDrawingObject* object) {
  if (!object) return;
  RtfPicture_Free(object->picture);
  RtfShape_Free(object->shape);
  RtfMem_Free(object, __LINE__);
}

// Stores one picture word. Border words work together: \brdrt marks the top border present and
// sets borderTarget to 3, and a following \brdrw15 finds target at borderTop and sets its width to
// 15. The story keeps the chosen side because it must outlast the call. Without one, width,
// spacing and colour words are dropped.
int RtfTranslator_PictureWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                              RtfPicture* p) {
  const int32_t v = token->param;
  const int16_t v16 = static_cast<int16_t>(v);
  RtfBorder* target = story->borderTarget == 1 ? &p->borderLeft : story->borderTarget == 2 ? &p->borderRight
                      : story->borderTarget == 3 ? &p->borderTop : story->borderTarget == 4 ? &p->borderBottom
                                                                                            : nullptr;
  switch (token->keyword.id) {
    case kRtfKw_emfblip: p->kind = 1; break;
    case kRtfKw_pngblip: p->kind = 2; break;
    case kRtfKw_jpegblip: p->kind = 3; break;
    case kRtfKw_macpict: p->kind = 4; break;
    case kRtfKw_pmmetafile: p->kind = 5; p->pmmetafileN = v; break;
    case kRtfKw_wmetafile: p->kind = 6; p->wmetafileN = v; break;
    case kRtfKw_dibitmap: p->kind = 7; p->dibitmapN = v; break;
    case kRtfKw_wbitmap: p->kind = 8; p->wbitmapN = v; break;
    case kRtfKw_wbmbitspixel: p->bitsPerPixel = v16; break;
    case kRtfKw_wbmplanes: p->planes = v16; break;
    case kRtfKw_wbmwidthbyte: p->widthBytes = v16; break;
    case kRtfKw_picw: p->picw = v; break;
    case kRtfKw_pich: p->pich = v; break;
    case kRtfKw_picwgoal: p->picwgoal = v; break;
    case kRtfKw_pichgoal: p->pichgoal = v; break;
    case kRtfKw_picscalex: p->picscalex = v16; break;
    case kRtfKw_picscaley: p->picscaley = v16; break;
    case kRtfKw_piccropt: p->piccropt = v16; break;
    case kRtfKw_piccropb: p->piccropb = v16; break;
    case kRtfKw_piccropl: p->piccropl = v16; break;
    case kRtfKw_piccropr: p->piccropr = v16; break;
    case kRtfKw_defshp: p->defshp = 1; break;
    case kRtfKw_picbpp: p->picbpp = v; break;
    case kRtfKw_bliptag: p->blipTag = v; break;
    case kRtfKw_blipupi: p->blipUpi = v16; break;
    case kRtfKw_brdrt: p->borderTop.present = 1; story->borderTarget = 3; break;
    case kRtfKw_brdrb: p->borderBottom.present = 1; story->borderTarget = 4; break;
    case kRtfKw_brdrl: p->borderLeft.present = 1; story->borderTarget = 1; break;
    case kRtfKw_brdrr: p->borderRight.present = 1; story->borderTarget = 2; break;
    case kRtfKw_brdrw: if (target) target->width = v16; break;
    case kRtfKw_brsp: if (target) target->spacing = v16; break;
    case kRtfKw_brdrcf: if (target) target->color = RtfColors_Get(document, v, 0xFF000000u); break;
    default:
      // Words outside the table written by some writers.
      if (!std::strcmp(token->text, "picscaled")) p->picscaled = 1;
      else if (!std::strcmp(token->text, "picbmp")) p->picbmp = 1;
      break;
  }
  return VK_SUCCESS;
}

// Position references become numbers: shpbx is 0 for margin, 1 for page, 2 for column; shpby is
// the same with 2 for paragraph. Unknown words change nothing.
int RtfTranslator_ShapeWord(RtfDocument*, RtfParserState*, const RtfToken* token, RtfShape* s) {
  const int16_t v16 = static_cast<int16_t>(token->param);
  switch (token->keyword.id) {
    case kRtfKw_shpleft: s->shpleft = v16; break;
    case kRtfKw_shptop: s->shptop = v16; break;
    case kRtfKw_shpright: s->shpright = v16; break;
    case kRtfKw_shpbottom: s->shpbottom = v16; break;
    case kRtfKw_shplid: s->shplid = v16; break;
    case kRtfKw_shpz: s->shpz = v16; break;
    case kRtfKw_shpwr: s->shpwr = v16; break;
    case kRtfKw_shpwrk: s->shpwrk = v16; break;
    case kRtfKw_shpfblwtxt: s->shpfblwtxt = v16; break;
    default: {
      const char* t = token->text;
      if (!std::strcmp(t, "shpbxmargin")) s->shpbx = 0;
      else if (!std::strcmp(t, "shpbxpage")) s->shpbx = 1;
      else if (!std::strcmp(t, "shpbxcolumn")) s->shpbx = 2;
      else if (!std::strcmp(t, "shpbymargin")) s->shpby = 0;
      else if (!std::strcmp(t, "shpbypage")) s->shpby = 1;
      else if (!std::strcmp(t, "shpbypara")) s->shpby = 2;
      else if (!std::strcmp(t, "shpbxignore")) s->shpbxignore = 1;
      else if (!std::strcmp(t, "shpbyignore")) s->shpbyignore = 1;
      else if (!std::strcmp(t, "shplockanchor")) s->shplockanchor = 1;
      break;
    }
  }
  return VK_SUCCESS;
}

// Reads the rest of a \pict group and only locates the image data: offset and digit count for hex
// text, offset and byte count for \bin. Text counts as data at depth 1 or directly after an
// opening brace, so text in a nested group that begins with a word is passed over. The first hex
// run wins, while a \bin block in such a place replaces an earlier location.
int RtfTranslator_ReadPicture(RtfDocument* document, RtfInputReader* reader, RtfParserState* story,
                              RtfPicture* picture) {
  int32_t depth = 1;
  bool afterBrace = false, uidNext = false;
  int64_t binary = -1;
  for (;;) {
    const int64_t pos = reader->Tell();
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
    if (b == '{') {
      ++depth;
      afterBrace = true;
      continue;
    }
    if (b == '}') {
      if (--depth == 0) {
        // The side chosen by this picture's border words must not carry over to the next picture
        // of the story.
        story->borderTarget = 0;
        if (reader->Seek(-1, 1) < 0) return VK_ERR_FILE_READ;
        return Rtf_StatusCheck(document->statusRecord);
      }
      afterBrace = false;
      continue;
    }
    if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepMode(reader, story, &token);
      if (status != VK_SUCCESS) return status;
      const int id = token.keyword.id;
      if (id == kRtfKw_bin) {
        binary = token.hasParam && token.param > 0 ? token.param : 0;
        // The data follows the word directly: any bytes may be in it.
        if (depth == 1 || afterBrace) {
          picture->dataOffset = reader->Tell();
          picture->dataLength = binary;
          picture->binary = 1;
        }
        // The block is jumped over, since a brace in it would upset the depth. With the reader at
        // 500, \bin12 moves it to 512; a target past the end of the file gives VK_ERR_FILE_READ.
        const int64_t target = reader->Tell() + binary;
        if (target > reader->fileSize || reader->Seek(target, 0) < 0) return VK_ERR_FILE_READ;
        binary = -1;
      } else if (id == kRtfKw_blipuid) {
        uidNext = true;
      } else if (id == kRtfKw_picprop) {
        // Each \sp inside is a property of the picture.
        int32_t inner = 1;
        // This loop counts braces from 1 on its own and consumes the closing brace of the \picprop
        // group. ReadShapeProperty stops before the brace of its \sp group, which is counted here.
        while (inner > 0) {
          status = reader->ReadByte(&b);
          if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
          if (b == '{') {
            ++inner;
          } else if (b == '}') {
            --inner;
          } else if (b == '\\') {
            status = RtfParser_ReadWordKeepMode(reader, story, &token);
            if (status != VK_SUCCESS) return status;
            if (token.keyword.id == kRtfKw_sp) {
              RtfShapePropEntry* entry = AddProp(&picture->props, &status);
              if (!entry) return status;
              status = ReadShapeProperty(document, reader, story, entry);
              if (status != VK_SUCCESS) return status;
            }
          }
        }
        // Accounts for the brace the inner loop consumed. If \picprop stood directly in the \pict
        // group, that brace closed the picture and is given back to the caller.
        --depth;
        if (depth == 0) {
          reader->Seek(-1, 1);
          return Rtf_StatusCheck(document->statusRecord);
        }
      } else if (id != kRtfKw_Ignorable) {
        RtfTranslator_PictureWord(document, story, &token, picture);
      }
      afterBrace = false;
      continue;
    }
    reader->Seek(pos, 0);
    if (uidNext) {
      char uid[17];
      int32_t kept = 0;
      status = RtfParser_ReadPlainText(reader, uid, 16, &kept, nullptr);
      if (status != VK_SUCCESS) return status;
      std::memcpy(picture->blipUid, uid, sizeof picture->blipUid);
      uidNext = false;
    } else {
      const int64_t start = reader->Tell();
      int64_t length = 0;
      status = RtfParser_ReadPlainText(reader, nullptr, 0, nullptr, &length);
      if (status != VK_SUCCESS) return status;
      if ((depth == 1 || afterBrace) && picture->dataOffset < 0) {
        picture->dataOffset = start;
        picture->dataLength = length;
      }
    }
    afterBrace = false;
  }
}

// Reads the rest of a shape group. Words without a case of their own below go to this shape at
// whatever brace depth they stand, so inner groups need no special handling. Child shapes are read
// by recursion, which kRtfMaxStoryDepth bounds.
int RtfTranslator_ReadShape(RtfDocument* document, RtfInputReader* reader, RtfParserState* story, RtfShape* shape,
                            int32_t nesting) {
  if (nesting >= kRtfMaxStoryDepth) return VK_ERR_FORMAT;
  int32_t depth = 1;
  for (;;) {
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
    if (b == '{') {
      ++depth;
    } else if (b == '}') {
      if (--depth == 0) {
        if (reader->Seek(-1, 1) < 0) return VK_ERR_FILE_READ;
        return Rtf_StatusCheck(document->statusRecord);
      }
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadWordKeepMode(reader, story, &token);
      if (status != VK_SUCCESS) return status;
      const int id = token.keyword.id;
      if (id == kRtfKw_pict) {
        if (!shape->picture) {
          shape->picture = NewPicture(&status);
          if (!shape->picture) return status;
          status = RtfTranslator_ReadPicture(document, reader, story, shape->picture);
        } else {
          status = RtfTranslator_SkipGroup(document, reader);
        }
      } else if (id == kRtfKw_shp || id == kRtfKw_shpgrp) {
        auto* child = RtfMem_New<RtfShape>(__LINE__);
        if (!child) return RtfMem_Failed(sizeof(RtfShape));
        child->zOrder = -1;
        child->isChild = 1;
        auto* children = static_cast<RtfShape**>(
            RtfMem_Realloc(shape->children, sizeof(RtfShape*) * (static_cast<size_t>(shape->childCount) + 1),
                           __LINE__));
        if (!children) {
          // The child is in no list yet, so it has to be freed here.
          RtfMem_Free(child, __LINE__);
          return RtfMem_Failed(sizeof(RtfShape*) * (static_cast<size_t>(shape->childCount) + 1));
        }
        shape->children = children;
        // Attached before it is read, so after a failure the child is freed together with its
        // parent.
        shape->children[shape->childCount++] = child;
        status = RtfTranslator_ReadShape(document, reader, story, child, nesting + 1);
        if (status == VK_SUCCESS) shape->isGroup = 1;
      } else if (id == kRtfKw_shprslt) {
        status = RtfTranslator_SkipGroup(document, reader);
      } else if (id == kRtfKw_shptxt) {
        // The first text story is kept. It is stored in the shape before parsing, so a failed
        // parse leaves it to RtfShape_Free.
        if (shape->text) {
          status = RtfTranslator_SkipGroup(document, reader);
        } else {
          shape->text = RtfTranslator_NewStory(document, &status);
          if (shape->text) status = RtfTranslator_ParseStory(document, reader, shape->text);
        }
      } else if (id == kRtfKw_sp) {
        RtfShapePropEntry* entry = AddProp(&shape->props, &status);
        if (entry) status = ReadShapeProperty(document, reader, story, entry);
      } else if (id != kRtfKw_Ignorable) {
        RtfTranslator_ShapeWord(document, story, &token, shape);
      }
      if (status != VK_SUCCESS) return status;
    }
  }
}

// Owns the object until the last step hands it to the run. The run is added only after a
// successful read, so a failed group leaves no run without an object, and the partly built tree is
// freed.
int RtfTranslator_DrawingObject(RtfDocument* document, RtfInputReader* reader, RtfParserState* story, int id) {
  auto* object = RtfMem_New<RtfDrawingObject>(__LINE__);
  if (!object) return RtfMem_Failed(sizeof(RtfDrawingObject));
  int status = VK_SUCCESS;
  if (id == kRtfKw_pict || id == kRtfKw_shppict) {
    object->kind = 0;
    object->picture = NewPicture(&status);
    if (object->picture) {
      if (id == kRtfKw_pict) {
        status = RtfTranslator_ReadPicture(document, reader, story, object->picture);
      } else {
        // \shppict: the \pict inside, every other word ignored.
        auto* entry = RtfMem_New<RtfShapePropEntry>(__LINE__);
        if (!entry) {
          status = RtfMem_Failed(sizeof(RtfShapePropEntry));
        } else {
          // ReadPropertyPicture creates a picture itself when it meets \pict, so the prepared one
          // goes. A group without \pict leaves the object's picture null.
          RtfPicture_Free(object->picture);
          object->picture = nullptr;
          status = ReadPropertyPicture(document, reader, story, entry);
          // The picture moves to the object even after a failed read, so RtfDrawingObject_Free
          // releases it and only the entry's block is left to free.
          object->picture = entry->picture;
          RtfMem_Free(entry, __LINE__);
          if (status == VK_SUCCESS) status = Rtf_StatusCheck(document->statusRecord);
        }
      }
    }
  } else {
    object->kind = 1;
    object->shape = RtfMem_New<RtfShape>(__LINE__);
    if (!object->shape) status = RtfMem_Failed(sizeof(RtfShape));
    else {
      object->shape->zOrder = -1;
      status = RtfTranslator_ReadShape(document, reader, story, object->shape, 0);
    }
  }
  if (status != VK_SUCCESS) {
    RtfDrawingObject_Free(object);
    return status;
  }
  RtfRun* run = RtfTranslator_AddRun(document, story, kRtfRunObject, &status);
  if (!run) {
    RtfDrawingObject_Free(object);
    return status;
  }
  run->object = object;
  return VK_SUCCESS;
}

namespace {
// Searches from the back, so the last of several entries wins: fHorizRule 0 followed by fHorizRule
// 1 gives "1". Entries without a text value, such as picture properties, are passed over.
const char* PictureValue(const RtfShapeProps& props, const char* name) {
  for (int32_t i = props.entries ? props.count - 1 : -1; i >= 0; --i)
    if (props.entries[i].value && std::strcmp(props.entries[i].name, name) == 0) return props.entries[i].value;
  return nullptr;
}

// The fallback serves for a missing value and for infinity or NaN. Text that is no number gives 0,
// as strtod does.
double PictureNumber(const RtfShapeProps& props, const char* name, double fallback) {
  const char* text = PictureValue(props, name);
  if (!text) return fallback;
  const double v = std::strtod(text, nullptr);
  return std::isfinite(v) ? v : fallback;
}
}  // namespace

bool RtfDrawing_HorizontalRule(const RtfPicture* picture, double resolution, double* width, double* height) {
  if (!picture || PictureNumber(picture->props, "fHorizRule", 0) != 1 ||
      PictureNumber(picture->props, "fStandardHR", 0) != 1)
    return false;
  // Sizes in twips, bounded to a page side of 22 inches.
  const double r = resolution > 0 ? resolution / 1440.0 : 150.0 / 1440.0;
  // This is 22 times 1440 twips. At 96 pixels per inch r is 1/15, so a height of 30 twips gives 2
  // pixels, and a width of 40000 is cut to 31680 and gives 2112. A resolution of zero or less is
  // taken as 150.
  const double limit = 31680.0;
  double h = PictureNumber(picture->props, "dxHeightHR", 0);
  double w = PictureNumber(picture->props, "dxWidthHR", -1);
  h = h > 0 ? std::fmin(h, limit) * r : 0;
  // A missing, zero or negative width becomes an unscaled -1, while a height without a positive
  // value became 0 above.
  w = w > -1 && w > 0 ? std::fmin(w, limit) * r : -1;
  if (width) *width = w;
  if (height) *height = h;
  return true;
}
