target_sources(vkocrengine PRIVATE
  textord/underline_tests.cpp
  textord/underline_separation.cpp
)
