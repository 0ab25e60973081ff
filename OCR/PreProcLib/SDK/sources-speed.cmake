# Recognition speed: the static-template matches kept per instance.
target_sources(vkocrengine PRIVATE
  classify/static_match_cache.cpp
)
