# Character set, ambiguities, recogniser base parts and small engine utilities.
target_sources(vkocrengine PRIVATE
  ccutil/char_code_set.cpp
  ccutil/ambiguities.cpp
  ccstruct/otsu_threshold.cpp
)
