# The first recognition pass over one word.
target_sources(vkocrengine PRIVATE
  ccmain/first_pass.cpp
)
# The first pass for CJK languages.
target_sources(vkocrengine PRIVATE
  ccmain/cjk_first_pass.cpp
)
