// The anchors a fixture script wrote for its DOC, one a line: the CP, the
// shape id, the anchor's own rectangle and its FSPA flags.
#ifndef VK_DOC_SHAPES_TESTS_SHAPE_ANCHORS_H
#define VK_DOC_SHAPES_TESTS_SHAPE_ANCHORS_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DocShapes.h"

inline std::vector<DocShapeRecord> ReadAnchors(const std::string& path) {
  std::vector<DocShapeRecord> anchors;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    DocShapeRecord a{};
    int32_t flags = 0;
    s >> a.cp >> a.spid >> a.ownRect[0] >> a.ownRect[1] >> a.ownRect[2] >> a.ownRect[3] >> flags;
    a.fspaFlags = static_cast<uint16_t>(flags);
    anchors.push_back(a);
  }
  return anchors;
}

#endif
