# The layout entries behind the engine API's hooks and the engine's own set-up steps.
target_sources(vkocrengine PRIVATE api/layout_entries.cpp Engine/engine_setup_steps.cpp
  Engine/preproc_layout_list.cpp)
