// The quick page scan: plotter streams whose pages end with the HP-GL/2
// page advance (PG, with or without parameters). PCL 5 jobs leave it empty
// and get the full scan.
#include <cstring>
#include <memory>

#include "PclState.h"
#include "vkstatus.h"

namespace {

enum QuickPersonality { kQuickPcl = 0, kQuickPjl = 1, kQuickHpgl = 2 };

struct QuickScan {
  PageList* list;
  PageStartRecord defaults;
  bool content = false;
  int32_t advances = 0;
  bool pcl = false;  // any escape but one that selects HP-GL/2
  // A label's text is no command: "PG;" inside it advances nothing.
  bool inLabel = false;
  uint8_t terminator = 3;

  void AppendPageStart(int64_t offset) {
    if (list->empty()) list->push_back(defaults);
    PageStartRecord r = defaults;
    r.pageOffset = offset;
    list->push_back(r);
  }
  void AppendPageAtFormFeed(int64_t offset) {
    AppendPageStart(offset);
    if (content) content = false;
    else if (list->size() >= 2) (*list)[list->size() - 2].pageOffset = -1;
  }
};

bool Matches(const uint8_t* w, int32_t n, int32_t i, const char* text) {
  const auto len = static_cast<int32_t>(std::strlen(text));
  return i + len <= n && std::memcmp(w + i, text, static_cast<size_t>(len)) == 0;
}

}  // namespace

int QuickScanPlotPages(VKRHANDLE file, const PclLoadOptions& options, PageList* list) {
  QuickScan q{list, DefaultPageStart(options)};
  constexpr int32_t kWindow = 4096;
  auto window = std::unique_ptr<uint8_t[]>(new uint8_t[kWindow + 16]);
  int64_t base = 0;
  for (;;) {
    if (V_RedirectedSeek(file, base, VK_SEEK_SET) != base) break;
    std::memset(window.get(), 0, kWindow + 16);
    const int32_t got = V_RedirectedRead(file, window.get(), kWindow);
    if (got <= 0) break;
    const bool last = got < kWindow;
    // A command that straddles two windows is read again from the next one.
    const int32_t stop = last ? got : got - 4;
    const uint8_t* w = window.get();
    int personality = kQuickHpgl;
    int32_t i = 0, resume = -1;
    while (i < stop) {
      const uint8_t b = w[i];
      if (q.inLabel) {
        // The text runs to the terminator, ";", a double quote, NUL or the block's end.
        if (b == q.terminator || b == ';' || b == '"' || b == 0 || b == kEsc) q.inLabel = false;
        if (b != kEsc) ++i;
        continue;
      }
      if (b == kEsc && i + 1 < got) {
        const uint8_t c = w[i + 1];
        if (c == '%') {
          bool hpgl = false, pcl = false;
          int32_t len = 0;
          for (const char* t : {"%0B", "%1B", "%2B", "%3B", "%-1B", "%B"})
            if (Matches(w, got, i + 1, t)) hpgl = true, len = static_cast<int32_t>(std::strlen(t));
          for (const char* t : {"%0A", "%1A", "%2A", "%3A", "%-1A", "%A"})
            if (Matches(w, got, i + 1, t)) pcl = true, len = static_cast<int32_t>(std::strlen(t));
          q.pcl = q.pcl || !hpgl;
          if (hpgl || pcl) {
            personality = hpgl ? kQuickHpgl : kQuickPcl;
            i += 1 + len;
          } else if (w[i + 2] == '-' && i + 2 + 8 <= got) {
            if (q.content) {
              q.AppendPageStart(base + i + 1);
              q.content = false;
            }
            personality = kQuickPjl;
            i += 9;
          } else {
            i += 1;
          }
          continue;
        }
        q.pcl = true;
        if (c == 'E') {
          if (q.content) {
            q.AppendPageStart(base + i + 1);
            q.content = false;
          }
          personality = kQuickPcl;
          i += 2;
          continue;
        }
        q.content = true;
        i += 2;
        continue;
      }
      if (personality == kQuickPcl) {
        if (b != 0 && b != ' ') q.content = true;
      } else if (personality == kQuickHpgl) {
        if (b >= 'A' && b <= 'Z') {
          if (Matches(w, got, i, "PG")) {
            // PG ends the page whatever follows (parameters, the next
            // command, the block's end): the page after it starts where the
            // interpreter's next command does.
            HpglCommand pg;
            const int32_t used = ParseHpglCommand(w, got, i, &pg);
            if (i + used >= got && !last && i > 0) {
              resume = i;  // its parameters may run on into the next window
              break;
            }
            q.AppendPageAtFormFeed(base + i + used);
            ++q.advances;
            i += used;
            continue;
          }
          q.content = true;
          if (Matches(w, got, i, "LB")) {
            q.inLabel = true;
            i += 2;
            continue;
          }
          if (Matches(w, got, i, "IN")) q.terminator = 3;
          if (Matches(w, got, i, "DT")) q.terminator = i + 2 >= got || w[i + 2] == ';' ? 3 : w[i + 2];
          if (i + 1 < got && ((w[i + 1] >= 'A' && w[i + 1] <= 'Z') || (w[i + 1] >= 'a' && w[i + 1] <= 'z'))) {
            i += 2;
            continue;
          }
        } else if (b > ' ' && b < 0x7F) {
          q.content = true;
        }
      }
      ++i;
    }
    if (resume >= 0) {
      base += resume;
      continue;
    }
    if (last) break;
    base += stop;
  }
  // Trailing pages without content are not pages.
  if (list->size() >= 2 && !q.content) {
    list->pop_back();
    if (list->size() >= 2 && list->back().pageOffset == -1) list->pop_back();
  }
  // A plot (no PCL around it) drawn on after its last advance has that
  // drawing as its last page, which the full scan could not find: it cuts
  // pages only at PCL's boundaries. Otherwise pages the advances do not
  // account for are left to the full scan.
  const int32_t trailing = !q.pcl && q.advances > 0 && q.content ? 1 : 0;
  if (q.advances + trailing < static_cast<int32_t>(list->size())) list->clear();
  return VK_SUCCESS;
}
