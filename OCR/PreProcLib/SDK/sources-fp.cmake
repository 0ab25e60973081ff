# The first recognition pass over one word.
target_sources(vkocrengine PRIVATE
  ccmain/first_pass.cpp
)
