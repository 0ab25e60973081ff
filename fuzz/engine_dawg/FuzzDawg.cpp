// Outside bytes as a word-graph component: the first byte, when non-zero,
// is the language's set size the graph may not pass. A graph that loads is
// walked (bounded: its next-node fields may form cycles) and looked up.
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "dict/dawg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!data || size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  SDK_FILE file;
  file.stream = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "rb");
  if (!file.stream) return 0;
  SquishedDawg graph;
  STRING language;
  language.assign_text("en");
  int status = graph.read_squished_dawg(&file, GRAPH_WORD, language, PERMUTER_WORD_GRAPH, data[0],
                                        static_cast<int64_t>(bytes.size()));
  fclose(file.stream);
  if (status != 1) return 0;
  graph.root_edge_count = graph.num_forward_edges(0);
  std::vector<std::pair<NODE_REF, int>> stack = {{0, 0}};
  int visits = 0;
  while (!stack.empty() && visits++ < 4096) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    GenericVector<NodeChild> children;
    if (graph.unichar_ids_of(node, &children) != 1) break;
    for (int i = 0; i < children.size(); ++i) {
      graph.end_of_word(children[i].edge);
      graph.edge_char_of(node, children[i].char_id, true);
      NODE_REF next = graph.next_node(children[i].edge);
      if (next > 0 && depth < 64) stack.push_back({next, depth + 1});
    }
  }
  int32_t ids[4] = {1, 2, 3, 4};
  for (int n = 1; n <= 4; ++n) graph.ids_in_dawg(ids, n);
  return 0;
}
