# The second recognition pass: its tallies and weak words.
target_sources(vkocrengine PRIVATE
  ccmain/pass_tallies.cpp
)
# A word read again in the second pass, and the split full stop of English words.
target_sources(vkocrengine PRIVATE
  ccmain/second_pass_step.cpp
  ccmain/full_stop_join.cpp
)
# The second pass over a word result and its wide-script form.
target_sources(vkocrengine PRIVATE
  ccmain/second_pass.cpp
)
