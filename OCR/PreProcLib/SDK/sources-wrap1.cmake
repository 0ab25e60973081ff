# Engine wrapper: parameters, engine-wide and per-instance wrappers, results.
target_sources(vkocrengine PRIVATE Engine/engine_parameters.cpp Engine/preproc_engine.cpp
  Engine/preproc_results.cpp Engine/preproc_operations.cpp)
