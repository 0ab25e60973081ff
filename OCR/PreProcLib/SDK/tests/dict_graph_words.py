#!/usr/bin/env python3
"""Compares the words the engine enumerated from a word graph with those of
the independent reader in tools/langdata/tests (written from the format).

  dict_graph_words.py READER_DIR COMPONENT WORDS_FILE

WORDS_FILE holds one word a line as space-separated character ids."""
import sys

sys.path.insert(0, sys.argv[1])
from check_graphs import Graph  # noqa: E402

with open(sys.argv[2], "rb") as f:
    graph = Graph(f.read())
expected = graph.words()
with open(sys.argv[3]) as f:
    engine = {tuple(int(x) for x in line.split()) for line in f if line.strip()}
missing = expected - engine
extra = engine - expected
print(f"{len(expected)} words in the independent reader, {len(engine)} from the engine")
if missing or extra:
    print(f"missing {len(missing)}, extra {len(extra)}")
    sys.exit(1)
