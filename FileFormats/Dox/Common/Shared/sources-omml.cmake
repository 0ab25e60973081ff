# Office Math zones of word-processing documents: element records, runs and
# big symbols, list walkers and the constructs, measured and drawn through
# the shared drawing objects.
target_sources(vk_dox_shared PRIVATE
  OMML/OmmlModel.cpp)
