// Placeholder matching and inheritance: a slide placeholder takes its frame,
// text anchor and insets from the placeholder it matches on its layout and
// master, or a default frame by its type.
#include "PptxPlaceholder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxShape.h"
#include "PptxView.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// The master (source 1) or layout record of the current slide, or none.
const PptxPartRecord* SourceRecord(const PptxView* view, int32_t source) {
  if (!view || !view->presentation || !view->currentSlide) return nullptr;
  const PptxPresentation* p = view->presentation;
  if (source == 1) {
    const int32_t i = view->currentSlide->masterIndex;
    return p->masters && i >= 0 && i < p->masterCount ? &p->masters[i] : nullptr;
  }
  const int32_t i = view->currentSlide->layoutIndex;
  return p->layouts && i >= 0 && i < p->layoutCount ? &p->layouts[i] : nullptr;
}

PptxPlaceholderTables* SourceTable(const PptxView* view, int32_t source) {
  if (source == 1) {
    const PptxPartRecord* master = SourceRecord(view, 1);
    return master ? master->placeholders : nullptr;
  }
  return view && view->currentSlide ? view->currentSlide->placeholders : nullptr;
}

bool IsCandidate(pugi::xml_node child) {
  return std::strcmp(Xml_LocalName(child.name()), "sp") == 0 && Xml_ChildByLocalName(child, "nvSpPr");
}

PlaceholderId IdOf(pugi::xml_node nvSpPr) {
  PlaceholderId id;
  std::memset(&id, 0, sizeof id);
  PptxView_ReadPlaceholderId(nvSpPr, &id);
  return id;
}

// The exact-name ph of a candidate's nvSpPr.
pugi::xml_node ExactPh(pugi::xml_node sp) {
  return Xml_ChildByLocalName(sp, "nvSpPr").child("p:nvPr").child("p:ph");
}

const char* AttributeText(pugi::xml_node element, const char* name) {
  const pugi::xml_attribute a = Xml_AttributeNoCase(element, name);
  return a ? a.value() : nullptr;
}

// A candidate is accepted unless its ph names a type other than "body".
bool BodyOrUntyped(pugi::xml_node sp) {
  const pugi::xml_attribute type = PptxView_GetPlaceholderNode(sp).attribute("type");
  return !type || std::strcmp(type.value(), "body") == 0;
}

int32_t AnchorCode(const char* text, int32_t current) {
  if (Pptx_EqualsNoCaseSafe(text, "t")) return 0;
  if (Pptx_EqualsNoCaseSafe(text, "b")) return 2;
  if (Pptx_EqualsNoCaseSafe(text, "ctr")) return 1;
  return current;
}

void ReadFrame(PptxView* view, PptxShape* shape, pugi::xml_node xfrm, const GroupTransform* frame,
               const GroupTransform* childFrame, int32_t apply) {
  GroupTransform f{};
  PptxView_ReadXfrmFrame(view, &f, xfrm);
  if (apply && frame && childFrame) GroupTransform_Apply(&f, frame, childFrame, 0);
  shape->x = f.x;
  shape->y = f.y;
  shape->width = f.cx;
  shape->height = f.cy;
  shape->hasFrame = 1;
}

void SetFrame(PptxShape* shape, double x, double y, double cx, double cy) {
  shape->x = x;
  shape->y = y;
  shape->width = cx;
  shape->height = cy;
  shape->hasFrame = 1;
}

// The slot's frame at the view's resolution.
void CopySlot(const PptxView* view, const PptxPlaceholderTables* table, PptxShape* shape, const PlaceholderSlot& slot) {
  const double sx = table->xResolution > 0 ? static_cast<double>(view->xResolution) / table->xResolution : 1.0;
  const double sy = table->yResolution > 0 ? static_cast<double>(view->yResolution) / table->yResolution : 1.0;
  SetFrame(shape, slot.x * sx, slot.y * sy, slot.cx * sx, slot.cy * sy);
}

// The last list entry whose ph idx text equals idx (both present).
const PlaceholderSlot* ListEntryByIdx(const PptxPlaceholderTables* table, const char* idx) {
  if (!table || !idx) return nullptr;
  const PlaceholderSlot* found = nullptr;
  for (int32_t i = 0; i < table->count; ++i) {
    const char* entry = AttributeText(table->list[i].ph, "idx");
    if (entry && std::strcmp(entry, idx) == 0) found = &table->list[i];
  }
  return found;
}

const PlaceholderSlot* NamedSlot(const PptxPlaceholderTables* table, const char* type) {
  struct Named {
    const char* name;
    const PlaceholderSlot* slot;
  } const slots[] = {{"title", &table->title}, {"ctrTitle", &table->ctrTitle}, {"subTitle", &table->subTitle},
                     {"dt", &table->dt},       {"hdr", &table->hdr},           {"ftr", &table->ftr},
                     {"sldNum", &table->sldNum}};
  for (const Named& n : slots)
    if (std::strcmp(type, n.name) == 0) return n.slot;
  return nullptr;
}

void ApplyBodySource(pugi::xml_node source, PptxShape* record) {
  if (!source) return;
  const pugi::xml_node xfrm = Xml_ChildByLocalName(Xml_ChildByLocalName(source, "spPr"), "xfrm");
  const pugi::xml_node bodyPr = Xml_ChildByLocalName(Xml_ChildByLocalName(source, "txBody"), "bodyPr");
  if (!xfrm || !bodyPr) return;
  record->anchor = AnchorCode(AttributeText(bodyPr, "anchor"), record->anchor);
  struct Inset {
    const char* name;
    double* value;
  } const insets[] = {{"lIns", &record->lIns}, {"tIns", &record->tIns}, {"bIns", &record->bIns},
                      {"rIns", &record->rIns}};
  for (const Inset& inset : insets) {
    const pugi::xml_attribute a = bodyPr.attribute(inset.name);
    if (!a) continue;
    const double v = std::strtod(a.value(), nullptr);
    if (std::isfinite(v)) *inset.value = v;
  }
}

}  // namespace

int PptxPlaceholderTables_Append(PptxPlaceholderTables* table, const PlaceholderSlot& slot) {
  if (!table) return VK_ERR_INVALID_PARAMETER;
  if (table->count >= table->capacity) {
    const int32_t capacity = table->capacity ? table->capacity * 2 : 8;
    void* grown = V_LocalReallocInit(table->list, sizeof(PlaceholderSlot) * static_cast<size_t>(table->capacity),
                                     sizeof(PlaceholderSlot) * static_cast<size_t>(capacity), VK_SRC);
    if (!grown) {
      V_LocalFree(table->list, VK_SRC);
      table->list = nullptr;
      table->count = table->capacity = 0;
      return VK_ERR_NO_MEMORY;
    }
    table->list = static_cast<PlaceholderSlot*>(grown);
    table->capacity = capacity;
  }
  table->list[table->count++] = slot;
  return VK_SUCCESS;
}

int PptxView_CollectPlaceholders(PptxView* view, PptxPartRecord* target, pugi::xml_node cSld, pugi::xml_node spTree) {
  if (!view || !target) return VK_ERR_INVALID_PARAMETER;
  if (!cSld || !spTree) return VK_SUCCESS;
  if (!target->placeholders) {
    target->placeholders =
        static_cast<PptxPlaceholderTables*>(V_LocalAllocInit(1, sizeof(PptxPlaceholderTables), VK_SRC));
    if (!target->placeholders) return VK_ERR_NO_MEMORY;
  }
  PptxPlaceholderTables* table = target->placeholders;
  table->xResolution = view->xResolution;
  table->yResolution = view->yResolution;
  struct Named {
    const char* name;
    PlaceholderSlot* slot;
  } const named[] = {{"ctrTitle", &table->ctrTitle}, {"title", &table->title}, {"subTitle", &table->subTitle},
                     {"body", &table->body},         {"sldNum", &table->sldNum}, {"dt", &table->dt},
                     {"ftr", &table->ftr},           {"hdr", &table->hdr}};
  const pugi::xml_node savedPlaceholder = view->placeholder;
  const int32_t savedFlag = view->placeholderFlag;
  view->placeholderCollection = 1;
  int status = VK_SUCCESS;
  for (pugi::xml_node child = spTree.first_child(); child && status == VK_SUCCESS; child = child.next_sibling()) {
    if (!Pptx_EqualsNoCaseSafe(Xml_LocalName(child.name()), "sp")) continue;
    const pugi::xml_node ph = PptxView_GetPlaceholderNode(child);
    if (!ph) continue;
    view->placeholder = ph;
    view->placeholderFlag = 1;
    // Only the frame is kept: the rest of the shape is read by the page
    // that draws it, and the inherited placeholders are looked up only for
    // a shape without a frame of its own.
    PptxShape shape;
    std::memset(&shape, 0, sizeof shape);
    const pugi::xml_node spPr = Xml_ChildByLocalName(child, "spPr");
    pugi::xml_node layoutShape, masterShape, nvPr;
    if (!Xml_ChildByLocalName(spPr, "xfrm")) {
      layoutShape = PptxView_FindInheritedPlaceholder(view, child, 0);
      masterShape = PptxView_FindInheritedPlaceholder(view, child, 1);
    }
    if (!view->connectionShape && !view->diagramFlag)
      nvPr = Xml_ChildByLocalName(Xml_ChildByLocalName(child, "nvSpPr"), "nvPr");
    PptxView_ReadShapeFrame(view, spPr, nvPr, layoutShape, masterShape, nullptr, nullptr, 0, &shape);
    if (shape.hasFrame) {
      const char* type = AttributeText(ph, "type");
      if (!type || Pptx_EqualsNoCase(type, "pic")) {
        status = PptxPlaceholderTables_Append(table, {1, shape.x, shape.y, shape.width, shape.height, child, ph});
      } else {
        for (const Named& n : named)
          if (Pptx_EqualsNoCase(type, n.name)) *n.slot = {1, shape.x, shape.y, shape.width, shape.height, child, {}};
      }
    } else {
      status = PptxPlaceholderTables_Append(table, {0, 0, 0, 0, 0, child, ph});
    }
    PptxShape_Free(&shape);
  }
  view->placeholderCollection = 0;
  view->placeholder = savedPlaceholder;
  view->placeholderFlag = savedFlag;
  return status;
}

int PptxView_CollectSlidePlaceholders(PptxView* view, PptxPartRecord* slide) {
  if (!view || !slide || !view->presentation) return VK_ERR_INVALID_PARAMETER;
  PptxPresentation* p = view->presentation;
  // The master first, so layout placeholders without a frame of their own
  // find the master's on every slide; and once, as every slide shares it.
  if (p->masters && slide->masterIndex >= 0 && slide->masterIndex < p->masterCount) {
    PptxPartRecord* master = &p->masters[slide->masterIndex];
    if (!master->placeholders) {
      const int status = PptxView_CollectPlaceholders(view, master, master->cSld, master->spTree);
      if (status != VK_SUCCESS) return status;
    }
  }
  if (p->layouts && slide->layoutIndex >= 0 && slide->layoutIndex < p->layoutCount && !slide->placeholders) {
    const PptxPartRecord* layout = &p->layouts[slide->layoutIndex];
    return PptxView_CollectPlaceholders(view, slide, layout->cSld, layout->spTree);
  }
  return VK_SUCCESS;
}

void PptxPlaceholderTables_Free(PptxPlaceholderTables* table) {
  if (!table) return;
  V_LocalFree(table->list, VK_SRC);
  V_LocalFree(table, VK_SRC);
}

int PptxPlaceholderTables_Copy(const PptxPlaceholderTables* from, PptxPlaceholderTables** to) {
  if (!from || !to) return VK_ERR_INVALID_PARAMETER;
  *to = static_cast<PptxPlaceholderTables*>(V_LocalAllocInit(1, sizeof(PptxPlaceholderTables), VK_SRC));
  if (!*to) return VK_ERR_NO_MEMORY;
  **to = *from;
  (*to)->list = nullptr;
  (*to)->capacity = from->count;
  if (from->count > 0) {
    (*to)->list = static_cast<PlaceholderSlot*>(V_LocalAllocInit(from->count, sizeof(PlaceholderSlot), VK_SRC));
    if (!(*to)->list) {
      V_LocalFree(*to, VK_SRC);
      *to = nullptr;
      return VK_ERR_NO_MEMORY;
    }
    std::memcpy((*to)->list, from->list, sizeof(PlaceholderSlot) * static_cast<size_t>(from->count));
  }
  return VK_SUCCESS;
}

pugi::xml_node PptxView_GetPlaceholderNode(pugi::xml_node shape) {
  return Xml_ChildByLocalName(Xml_ChildByLocalName(Xml_ChildByLocalName(shape, "nvSpPr"), "nvPr"), "ph");
}

pugi::xml_node PptxView_FindPlaceholderByIdx(PptxView* view, pugi::xml_node nvSpPr, int32_t source) {
  const PptxPartRecord* record = SourceRecord(view, source);
  if (!nvSpPr || !record) return pugi::xml_node();
  const int32_t idx = IdOf(nvSpPr).idx;
  for (pugi::xml_node child = record->spTree.first_child(); child; child = child.next_sibling()) {
    if (IsCandidate(child) && IdOf(Xml_ChildByLocalName(child, "nvSpPr")).idx == idx) return child;
  }
  return pugi::xml_node();
}

pugi::xml_node PptxView_FindPlaceholderListStyle(PptxView* view, pugi::xml_node shape, int32_t source) {
  const PptxPartRecord* record = SourceRecord(view, source);
  const pugi::xml_node nvSpPr = Xml_ChildByLocalName(shape, "nvSpPr");
  if (!record) return pugi::xml_node();
  const int32_t idx = IdOf(nvSpPr).idx;
  for (pugi::xml_node child = record->spTree.first_child(); child; child = child.next_sibling()) {
    if (!IsCandidate(child) || IdOf(Xml_ChildByLocalName(child, "nvSpPr")).idx != idx) continue;
    return Xml_ChildByLocalName(Xml_ChildByLocalName(child, "txBody"), "lstStyle");
  }
  return pugi::xml_node();
}

pugi::xml_node PptxView_FindPlaceholderByType(PptxView* view, pugi::xml_node shape, int32_t source) {
  const pugi::xml_node nvSpPr = Xml_ChildByLocalName(shape, "nvSpPr");
  const pugi::xml_attribute shapeType = nvSpPr.child("p:nvPr").child("p:ph").attribute("type");
  const PptxPartRecord* record = SourceRecord(view, source);
  if (!shapeType || !record) return pugi::xml_node();
  const PlaceholderId own = IdOf(nvSpPr);
  for (pugi::xml_node child = record->cSld.child("p:spTree").first_child(); child; child = child.next_sibling()) {
    if (!IsCandidate(child)) continue;
    const PlaceholderId id = IdOf(Xml_ChildByLocalName(child, "nvSpPr"));
    if (source == 1) {
      if (id.typeCode == 0 && own.typeCode == 2) return child;
    } else if (id.idx != own.idx) {
      continue;
    }
    const pugi::xml_node ph = ExactPh(child);
    if (ph && Pptx_EqualsNoCaseSafe(ph.attribute("type").value(), shapeType.value())) return child;
  }
  return pugi::xml_node();
}

pugi::xml_node PptxView_FindInheritedPlaceholder(PptxView* view, pugi::xml_node shape, int32_t source) {
  if (!view || !view->placeholderFlag || view->diagramFlag) return pugi::xml_node();
  const PptxPlaceholderTables* table = SourceTable(view, source);
  const pugi::xml_node nvSpPr = Xml_ChildByLocalName(shape, "nvSpPr");
  const pugi::xml_node ph = PptxView_GetPlaceholderNode(shape);
  const char* type = AttributeText(ph, "type");
  const char* idx = AttributeText(ph, "idx");
  if (type) {
    if (!table) return pugi::xml_node();
    if (const PlaceholderSlot* slot = NamedSlot(table, type)) return slot->shape;
    if (std::strcmp(type, "body") != 0) return pugi::xml_node();
    if (table->body.shape) {
      const pugi::xml_node byIdx = PptxView_FindPlaceholderByIdx(view, nvSpPr, source);
      return byIdx ? byIdx : table->body.shape;
    }
    const PlaceholderSlot* entry = ListEntryByIdx(table, idx);
    return entry ? entry->shape : pugi::xml_node();
  }
  if (const PlaceholderSlot* entry = ListEntryByIdx(table, idx)) return entry->shape;
  if (!idx) return pugi::xml_node();
  const pugi::xml_node candidate = PptxView_FindPlaceholderByIdx(view, nvSpPr, source);
  return candidate && BodyOrUntyped(candidate) ? candidate : pugi::xml_node();
}

int PptxView_LayoutBodyFrame(PptxView* view, PptxShape* shape, const GroupTransform* frame,
                             const GroupTransform* childFrame, int32_t apply) {
  const PptxPartRecord* layout = SourceRecord(view, 0);
  if (!shape || !layout) return 0;
  for (pugi::xml_node child = layout->spTree.first_child(); child; child = child.next_sibling()) {
    if (!IsCandidate(child) || IdOf(Xml_ChildByLocalName(child, "nvSpPr")).idx != shape->placeholder.idx) continue;
    const pugi::xml_node xfrm = Xml_ChildByLocalName(Xml_ChildByLocalName(child, "spPr"), "xfrm");
    if (xfrm) ReadFrame(view, shape, xfrm, frame, childFrame, apply);
    return 1;
  }
  return 0;
}

int PptxView_MasterPlaceholderFrame(PptxView* view, PptxShape* shape, const GroupTransform* frame,
                                    const GroupTransform* childFrame, int32_t apply, const char* typeName) {
  const PptxPartRecord* master = SourceRecord(view, 1);
  if (!shape || !master) return 0;
  for (pugi::xml_node child = master->spTree.first_child(); child; child = child.next_sibling()) {
    if (!IsCandidate(child)) continue;
    const PlaceholderId id = IdOf(Xml_ChildByLocalName(child, "nvSpPr"));
    const char* type = ExactPh(child).attribute("type").value();
    const bool byName = std::strcmp(id.name, shape->placeholder.name) == 0 && id.idx == shape->placeholder.idx;
    if (!byName && !(typeName && Pptx_EqualsNoCaseSafe(typeName, type))) continue;
    const pugi::xml_node xfrm = Xml_ChildByLocalName(Xml_ChildByLocalName(child, "spPr"), "xfrm");
    if (xfrm) {
      ReadFrame(view, shape, xfrm, frame, childFrame, apply);
      const pugi::xml_node bodyPr = Xml_ChildByLocalName(Xml_ChildByLocalName(child, "txBody"), "bodyPr");
      shape->anchor = AnchorCode(AttributeText(bodyPr, "anchor"), shape->anchor);
    }
    return 1;
  }
  return 0;
}

void PptxView_PlaceholderFrame(PptxView* view, PptxShape* shape, const GroupTransform* frame,
                               const GroupTransform* childFrame, int32_t apply) {
  if (!view || !shape) return;
  const double W = view->slideWidth, H = view->slideHeight;
  const PptxPlaceholderTables* layout = SourceTable(view, 0);
  const pugi::xml_node ph = view->placeholder;
  const char* type = AttributeText(ph, "type");
  auto defaultBody = [&] { SetFrame(shape, 0.054 * W, 0.241 * H, 0.892 * W, 0.68 * H); };
  auto fromMaster = [&](const char* name) {
    return PptxView_MasterPlaceholderFrame(view, shape, frame, childFrame, apply, name) == 1;
  };
  if (!type) {
    const PlaceholderSlot* entry = ListEntryByIdx(layout, AttributeText(ph, "idx"));
    if (entry && entry->hasFrame) CopySlot(view, layout, shape, *entry);
    else if (!fromMaster("body")) defaultBody();
  } else if (Pptx_EqualsNoCase(type, "dt")) {
    SetFrame(shape, 0.05 * W, 0.926 * H, 87, 40);
  } else if (Pptx_EqualsNoCase(type, "sldNum")) {
    if (Pptx_EqualsNoCaseSafe(AttributeText(ph, "sz"), "quarter")) SetFrame(shape, 0.48 * W, 0.926 * H, 0.32 * W, 0.05 * H);
    else SetFrame(shape, 0.916 * W, 0.926 * H, 35, 40);
  } else if (Pptx_EqualsNoCase(type, "ftr")) {
    SetFrame(shape, 0.442 * W, 0.926 * H, 110, 40);
  } else if (Pptx_EqualsNoCase(type, "ctrTitle")) {
    if (layout && layout->ctrTitle.hasFrame) {
      CopySlot(view, layout, shape, layout->ctrTitle);
      const pugi::xml_node xfrm = Xml_ChildByLocalName(Xml_ChildByLocalName(layout->ctrTitle.shape, "spPr"), "xfrm");
      if (const pugi::xml_attribute rot = Xml_AttributeNoCase(xfrm, "rot")) {
        const double degrees = std::strtod(rot.value(), nullptr) / 60000.0;
        if (std::isfinite(degrees)) shape->rotation = static_cast<float>(degrees);
      }
    } else {
      SetFrame(shape, 0.075 * W, 0.31 * H, 0.85 * W, 0.22 * H);
    }
  } else if (Pptx_EqualsNoCase(type, "title")) {
    if (layout && layout->title.hasFrame) CopySlot(view, layout, shape, layout->title);
    else if (!fromMaster("title")) SetFrame(shape, 0.054 * W, 0.041 * H, 0.892 * W, 0.172 * H);
  } else if (Pptx_EqualsNoCase(type, "body")) {
    if (layout && layout->body.hasFrame) {
      if (!PptxView_LayoutBodyFrame(view, shape, frame, childFrame, apply)) CopySlot(view, layout, shape, layout->body);
    } else if (!fromMaster("body")) {
      defaultBody();
    }
  } else if (Pptx_EqualsNoCase(type, "subTitle")) {
    if (layout && layout->subTitle.hasFrame) CopySlot(view, layout, shape, layout->subTitle);
    else if (!fromMaster("subTitle")) SetFrame(shape, 0.15 * W, 0.56 * H, 0.7 * W, 0.26 * H);
  }
}

int PptxView_InheritBodyProperties(PptxView* view, pugi::xml_node shape, PptxShape* record) {
  if (!view || !record) return VK_SUCCESS;
  const pugi::xml_node ph = PptxView_GetPlaceholderNode(shape);
  if (!ph) {
    if (!view->currentSlide) return VK_SUCCESS;
    pugi::xml_node defaults;
    for (pugi::xml_node s = view->currentSlide->themeElements.next_sibling(); s && !defaults; s = s.next_sibling())
      if (std::strcmp(s.name(), "a:objectDefaults") == 0) defaults = s;
    const pugi::xml_node bodyPr = defaults.child("a:spDef").child("a:bodyPr");
    struct Inset {
      const char* name;
      double* value;
    } const insets[] = {{"lIns", &record->lIns}, {"tIns", &record->tIns}, {"bIns", &record->bIns},
                        {"rIns", &record->rIns}};
    for (const Inset& inset : insets) {
      const pugi::xml_attribute a = bodyPr.attribute(inset.name);
      if (!a) continue;
      const double v = std::strtod(a.value(), nullptr);
      if (std::isfinite(v)) *inset.value = v;
    }
    return VK_SUCCESS;
  }
  const pugi::xml_node nvSpPr = Xml_ChildByLocalName(shape, "nvSpPr");
  const bool hasType = Xml_AttributeNoCase(ph, "type");
  const bool hasIdx = Xml_AttributeNoCase(ph, "idx");
  if (hasIdx && !hasType) {
    const pugi::xml_node master = PptxView_FindPlaceholderByIdx(view, nvSpPr, 1);
    const bool masterAccepted = master && BodyOrUntyped(master);
    if (masterAccepted) ApplyBodySource(master, record);
    if (!master || masterAccepted) {
      const pugi::xml_node layout = PptxView_FindPlaceholderByIdx(view, nvSpPr, 0);
      if (layout && BodyOrUntyped(layout)) ApplyBodySource(layout, record);
    }
    return VK_SUCCESS;
  }
  ApplyBodySource(PptxView_FindPlaceholderByType(view, shape, 1), record);
  ApplyBodySource(PptxView_FindPlaceholderByType(view, shape, 0), record);
  return VK_SUCCESS;
}
