# Recognition speed: the template matches kept per instance.
target_sources(vkocrengine PRIVATE
  classify/template_match_cache.cpp
)
