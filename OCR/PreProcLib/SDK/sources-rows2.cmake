target_sources(vkocrengine PRIVATE
  textord/underline_tests.cpp
)
