// Touching glyph pairs and whole letters cut out of OCR test pages by
// touching_pairs.py, turned into segmentation blobs (baseline-normalised, as
// the word matcher sees them), and the measure of one seam search on them.
#ifndef ENGINE_TEST_TOUCHING_PAIRS_H
#define ENGINE_TEST_TOUCHING_PAIRS_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "trainer/glyph_rings.h"
#include "wordrec/seam_apply.h"
#include "wordrec/seam_search.h"
#include "wordrec_test_support.h"

namespace touching_pairs {

struct Record {
  std::string kind;  // pair, whole or blob
  int first = -1, second = -1;
  int boundary = -1;  // crop column between the two glyphs
  int width = 0, height = 0, baseline_row = 0, x_height = 0;
  std::vector<uint8_t> bits;
  bool at(int x, int row) const {
    return x >= 0 && row >= 0 && x < width && row < height && bits[static_cast<size_t>(row) * width + x];
  }
  float scale() const { return 128.0f / static_cast<float>(x_height > 0 ? x_height : 1); }
};

inline std::vector<Record> Load(const std::string& path) {
  std::vector<Record> records;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return records;
  static char line[1 << 16];
  char kind[16];
  while (fgets(line, sizeof(line), f)) {
    Record r;
    if (sscanf(line, "%15s %d %d %d %d %d %d %d", kind, &r.first, &r.second, &r.boundary, &r.width, &r.height,
               &r.baseline_row, &r.x_height) != 8)
      continue;
    r.kind = kind;
    r.bits.assign(static_cast<size_t>(r.width) * r.height, 0);
    for (int row = 0; row < r.height && fgets(line, sizeof(line), f); ++row)
      for (int x = 0; x < r.width && line[x]; ++x) r.bits[static_cast<size_t>(row) * r.width + x] = line[x] == '1';
    records.push_back(std::move(r));
  }
  fclose(f);
  return records;
}

inline CHOP_BLOB* BlobOf(const Record& r) { return wordrec_test::MakeBlob(glyph_rings::GlyphRings(r)); }

struct Outcome {
  bool seam = false;         // the search handed a seam back
  bool at_boundary = false;  // its splits lie at the glyphs' boundary
  bool restored = true;      // apply and undo gave back every ring exactly
};

// Every ring of the blob, from each outline's first point.
inline std::vector<std::vector<wordrec_test::PointState>> Rings(const CHOP_BLOB* blob,
                                                                std::vector<EDGE_POINT*>* starts) {
  std::vector<std::vector<wordrec_test::PointState>> rings;
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    starts->push_back(o->first_point);
    rings.push_back(wordrec_test::Snapshot(o->first_point));
  }
  return rings;
}

// Seam search on the record's blob; with a seam: where it cuts, and whether
// applying and undoing it restores the rings exactly.
inline Outcome Measure(sdk_instance* instance, const Record& r, float tolerance_px = 2.0f) {
  Outcome outcome;
  CHOP_BLOB* blob = BlobOf(r);
  CHOP_SEAM* seam = nullptr;
  if (find_blob_seam(instance, blob, &seam) == 1 && seam) {
    outcome.seam = true;
    if (getenv("SEAM_DEBUG"))
      fprintf(stderr, "%s %c%c score %.1f splits %d cut %d boundary %.0f\n", r.kind.c_str(), r.first,
              r.second > 0 ? r.second : ' ', seam->score, seam_split_count(seam), seam->cut_x, r.boundary * r.scale());
    std::vector<EDGE_POINT*> starts;
    auto before = Rings(blob, &starts);
    if (r.boundary >= 0) {
      float boundary = r.boundary * r.scale();
      float tolerance = tolerance_px * r.scale();
      bool near = true;
      for (int slot = 0; slot < 3; ++slot) {
        const CHOP_SPLIT* split = seam_split(seam, slot);
        if (!split) break;
        float x = 0.5f * (split->end_a->x + split->end_b->x);
        if (x < boundary - tolerance || x > boundary + tolerance) near = false;
      }
      outcome.at_boundary = near;
    }
    CHOP_BLOB* right = new_blob_record();
    if (apply_seam_to_blob(blob, right, seam) == 1 && rejoin_blob_pieces(blob, right, seam) == 1) {
      for (size_t i = 0; i < starts.size(); ++i)
        if (wordrec_test::Snapshot(starts[i]) != before[i]) outcome.restored = false;
      if (wordrec_test::OutlineCount(blob) != static_cast<int>(starts.size())) outcome.restored = false;
    } else {
      outcome.restored = false;
    }
    release_seam(seam);
  }
  wordrec_test::FreeBlob(blob);
  return outcome;
}

// Pages of touching text, tracking -1 to -3 px at 12 pt and 300 dpi, in the
// training fonts; their pairs and whole letters go to `output`.
inline bool MakeRecords(const std::string& truth_py, const std::string& pairs_py, const std::string& folder,
                        int pages, const std::string& output, bool blobs = false) {
  static const char* kFonts[] = {"liberation-serif", "liberation-sans", "dejavu-serif", "dejavu-sans",
                                 "noto-serif",       "noto-sans",       "free-serif",   "nimbus-roman"};
  static const double kTracking[] = {-0.02, -0.04, -0.06};
  std::string python = "/usr/bin/python3";
  std::string list;
  if (system(("mkdir -p " + folder).c_str()) != 0) return false;
  for (int i = 0; i < pages; ++i) {
    char design[256];
    snprintf(design, sizeof(design),
             "{\"kind\":\"prose\",\"font\":\"%s\",\"size_pt\":12,\"dpi\":300,\"tracking_em\":%.2f}", kFonts[i % 8],
             kTracking[i % 3]);
    std::string page = folder + "/page" + std::to_string(i);
    std::string command = python + " " + truth_py + " page --design '" + design + "' --seed " +
                          std::to_string(11 + i) + " --out " + page + " > /dev/null";
    if (system(command.c_str()) != 0) return false;
    list += " " + page + ".json";
  }
  std::string command = python + " " + pairs_py + (blobs ? " --blobs " : " ") + output + list;
  return system(command.c_str()) == 0;
}

}  // namespace touching_pairs

#endif
