/*
 * Defines the drawing calls of the slide walk so that they paint nothing: they append text lines
 * to a shared list and answer a status that a test can choose by kind. PptxRecording_Start clears
 * the lines and statuses, the walk then runs, and PptxRecording_Stop hands the lines back, so
 * PptxRecording_Fail has to be called after Start and before the walk. One mutex guards the shared
 * state, and Record and Answer each take it, so a caller must not already hold it.
 */
#include "PptxRecordingDrawers.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <mutex>

#include "PendingPptxDrawers.h"
#include "PptxView.h"

namespace {

std::mutex g_lock;
bool g_on = false;
std::vector<std::string> g_lines;
std::map<std::string, int> g_fail;

void Record(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_on) g_lines.push_back(line);
}

// A kind without a set status answers 1. A set status is not used up by a call: it holds until
// Start or Stop clears the map.
int Answer(const std::string& kind) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto found = g_fail.find(kind);
  return found == g_fail.end() ? 1 : found->second;
}

std::string NameOf(pugi::xml_node element) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    const pugi::xml_node c = Xml_ChildByLocalName(child, "cNvPr");
    if (c) return c.attribute("name").value();
  }
  return "?";
}

std::string Frame(const GroupTransform* f) {
  if (!f) return "none";
  char text[96];
  std::snprintf(text, sizeof text, "%g,%g,%g,%g", f->x, f->y, f->cx, f->cy);
  return text;
}

std::string Layer(const PptxView* view) { return ":L" + std::to_string(view->layer); }

}  // namespace

void PptxRecording_Start() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_lines.clear();
  g_fail.clear();
  g_on = true;
}

std::vector<std::string> PptxRecording_Stop() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_on = false;
  g_fail.clear();
  // The result is built before the lock is released. A moved-from vector has no promised content,
  // so Start clears it again.
  return std::move(g_lines);
}

void PptxRecording_Fail(const std::string& kind, int status) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_fail[kind] = status;
}

int PptxView_DrawBackground(PptxView* view, vkdrw::Engine*, pugi::xml_node background) {
  Record("bg" + Layer(view) + (background ? "" : ":none"));
  return Answer("bg");
}

int PptxView_DrawChartFrames(PptxView* view, vkdrw::Engine*) {
  Record("charts" + Layer(view));
  return Answer("charts");
}

void PptxView_ReadShapeProperties(PptxView* view, pugi::xml_node element, PptxShape* shape,
                                  const GroupTransform* frame, const GroupTransform*, int32_t apply, pugi::xml_node) {
  std::memset(shape, 0, sizeof *shape);
  shape->geometryKind = 1;
  std::snprintf(shape->presetName, sizeof shape->presetName, "rect");
  shape->hasFrame = 1;
  // The placeholder collection reads shapes too; the walk's order is what is recorded.
  if (view->placeholderCollection) return;
  // With apply 0 the line ends in "top" whatever frame holds; otherwise it ends in the frame's
  // numbers, or "none" for a null frame.
  Record("shape:" + NameOf(element) + Layer(view) + ":" + (apply ? Frame(frame) : std::string("top")));
}

// Writes no line, because the shape was already recorded when its properties were read.
int PptxView_DrawPresetGeometry(PptxView*, vkdrw::Engine*, PptxShape*, pugi::xml_node) { return Answer("shape"); }

int PptxView_DrawPicture(PptxView* view, vkdrw::Engine*, pugi::xml_node picture, const GroupTransform*,
                         const GroupTransform*, int32_t) {
  Record("pic:" + NameOf(picture) + Layer(view));
  return Answer("pic");
}

int PptxView_DrawTable(PptxView* view, vkdrw::Engine*, pugi::xml_node, pugi::xml_node frame) {
  Record("table:" + NameOf(frame) + Layer(view));
  return Answer("table");
}

int PptxView_DrawVmlFallback(PptxView* view, vkdrw::Engine*, const char* shapeId, const GroupTransform* frame) {
  Record(std::string("vml:") + shapeId + Layer(view) + ":" + Frame(frame));
  return Answer("vml");
}
