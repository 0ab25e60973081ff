// Placeholders: the tables of layout and master placeholders, the matching
// of a slide placeholder to the one it inherits from (by idx and by type),
// the frames it takes from them or the default frames, and the inherited
// text-body anchor and insets.
#ifndef VK_PPX_PPTXPLACEHOLDER_H
#define VK_PPX_PPTXPLACEHOLDER_H

#include <cstdint>

#include <pugixml.hpp>

struct PptxView;
struct PptxPartRecord;
struct PptxShape;
struct GroupTransform;

struct PlaceholderSlot {
  int32_t hasFrame;
  double x, y, cx, cy;  // pixels
  pugi::xml_node shape;  // the sp
  pugi::xml_node ph;     // list entries only
};

// The placeholders of one layout (kept in the slide's record) or master.
struct PptxPlaceholderTables {
  PlaceholderSlot title, subTitle, ctrTitle, body, dt, hdr, ftr, sldNum;
  PlaceholderSlot* list;  // pic and untyped placeholders, and every one without a frame
  int32_t count;
  int32_t capacity;
  // The resolution the frames were read at: a kept presentation draws at
  // other resolutions too, so frames are scaled when copied.
  int32_t xResolution, yResolution;
};
using PlaceholderTable = PptxPlaceholderTables;

// 1, or -1 when the list cannot grow (the list is then emptied).
int PptxPlaceholderTables_Append(PptxPlaceholderTables* table, const PlaceholderSlot& slot);
void PptxPlaceholderTables_Free(PptxPlaceholderTables* table);
// A copy of from's table (its list too) into a new *to: 1, or -1 on memory
// failure (*to then none).
int PptxPlaceholderTables_Copy(const PptxPlaceholderTables* from, PptxPlaceholderTables** to);
// The placeholders of a layout or master tree into target's table: 1, or -1
// on memory failure.
int PptxView_CollectPlaceholders(PptxView* view, PptxPartRecord* target, pugi::xml_node cSld, pugi::xml_node spTree);
// The slide's master placeholders into the master's record (once), then its
// layout's into the slide's record.
int PptxView_CollectSlidePlaceholders(PptxView* view, PptxPartRecord* slide);

pugi::xml_node PptxView_GetPlaceholderNode(pugi::xml_node shape);
// source 1 master, otherwise the layout.
pugi::xml_node PptxView_FindPlaceholderByIdx(PptxView* view, pugi::xml_node nvSpPr, int32_t source);
pugi::xml_node PptxView_FindPlaceholderListStyle(PptxView* view, pugi::xml_node shape, int32_t source);
// source 1 master, 0 layout.
pugi::xml_node PptxView_FindPlaceholderByType(PptxView* view, pugi::xml_node shape, int32_t source);
pugi::xml_node PptxView_FindInheritedPlaceholder(PptxView* view, pugi::xml_node shape, int32_t source);
int PptxView_LayoutBodyFrame(PptxView* view, PptxShape* shape, const GroupTransform* frame,
                             const GroupTransform* childFrame, int32_t apply);
int PptxView_MasterPlaceholderFrame(PptxView* view, PptxShape* shape, const GroupTransform* frame,
                                    const GroupTransform* childFrame, int32_t apply, const char* typeName);
void PptxView_PlaceholderFrame(PptxView* view, PptxShape* shape, const GroupTransform* frame,
                               const GroupTransform* childFrame, int32_t apply);
int PptxView_InheritBodyProperties(PptxView* view, pugi::xml_node shape, PptxShape* record);

#endif
