// Engines, objects and documents owned by a test.
#ifndef VKSVG_TESTS_SVGTESTSUPPORT_H
#define VKSVG_TESTS_SVGTESTSUPPORT_H

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vkdrw.h"
#include "vksvg.h"

// Small owners that tie library handles to a test's scope: objects of an engine, an engine with
// its tree, a loaded document, a selection and an element record. Each destructor releases what
// its owner holds, so a test that stops at a fatal assertion still cleans up. An Objects must end
// before its engine does, because it disposes through that engine; declaring it after the
// SvgEngineHolder gives that order.
struct Objects {
  vkdrw::Engine* e;
  std::vector<vkdrw::Disposable*> kept;
  explicit Objects(vkdrw::Engine* engine) : e(engine) {}
  ~Objects() {
    for (auto* o : kept) e->DisposeObject(o);
  }
  vkdrw::Pen* Pen(uint32_t rgb, double width, int dash = 0) {
    vkdrw::Color c{255, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    vkdrw::Pen* p = nullptr;
    e->CreatePen(&p, &c, dash, width);
    kept.push_back(p);
    return p;
  }
  vkdrw::SolidBrush* Brush(uint32_t rgb, uint8_t alpha = 255) {
    vkdrw::Color c{alpha, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    vkdrw::SolidBrush* b = nullptr;
    e->CreateSolidBrush(&b, &c);
    kept.push_back(b);
    return b;
  }
  vkdrw::Font* Font(const char* family, double em) {
    vkdrw::Font* f = nullptr;
    e->CreateFont(&f, nullptr, family, 0, em);
    kept.push_back(f);
    return f;
  }
};

struct SvgEngineHolder {
  vkdrw::Engine* e = nullptr;
  HVKSVGNODE tree = nullptr;
  SvgEngineHolder(double w, double h, double dpi) {
    VKDRWSVGREQUEST r{0, w, h, dpi, dpi, 256, 0};
    // The result is not kept here; a test can tell a refusal from a null engine.
    V_Draw_ToSvg(&e, &tree, &r);
  }
  ~SvgEngineHolder() {
    V_Draw_DestroySvgEngine(e);
    V_SvgFreeNode(tree);
  }
};

struct Doc {
  HVKSVGNODE h = nullptr;
  ~Doc() { V_SvgFreeNode(h); }
};

// Nodes selected by a path, with the iterator that owns them.
struct Selection {
  HVKSVGITERATOR it = nullptr;
  std::vector<HVKSVGNODE> nodes;
  Selection(HVKSVGNODE node, const char* xpath) {
    // A path that cannot be selected leaves the list empty, so a test sees it as a wrong count.
    if (V_SvgSelectNodesA(node, xpath, &it) != 1) return;
    HVKSVGNODE n;
    while (V_SvgIteratorNext(it, &n) == 1) nodes.push_back(n);
  }
  ~Selection() { V_SvgFreeIterator(it); }
};

// An element record released with the test.
struct Element {
  VKSVGELEMENT e{};
  int32_t rc;
  explicit Element(HVKSVGNODE n) {
    e.uStructSize = sizeof e;
    // A constructor returns nothing, so the result is kept in rc for the test to check.
    rc = V_SvgGetElementA(n, &e);
  }
  ~Element() { V_SvgFreeElement(&e); }
};

inline std::string TempPath(const char* name) {
  // The process id in the name keeps test programs running at the same time from using each
  // other's files.
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/vksvg_" + std::to_string(::getpid()) + "_" + name;
}

#endif
