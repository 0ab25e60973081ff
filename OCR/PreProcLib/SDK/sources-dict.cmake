# Dictionary: word graphs, tries, the walk and word validity, the stopper,
# the permuters, and the segmentation-state sets.
target_sources(vkocrengine PRIVATE
  dict/dawg.cpp
  dict/trie.cpp
  dict/seg_state.cpp
  dict/dictionary.cpp
  dict/dict_walk.cpp
  dict/stopper.cpp
  dict/permute.cpp
  dict/permute_fragments.cpp
  dict/permute_dawg.cpp
)
