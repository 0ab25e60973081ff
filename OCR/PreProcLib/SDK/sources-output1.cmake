# Recognition results: the result buffer and its protocol, character style,
# the page records' language corrections and style consolidation, word text
# patterns.
target_sources(vkocrengine PRIVATE
  ccutil/result_buffer.cpp
  ccutil/result_protocol.cpp
  ccmain/char_style.cpp
  ccmain/serif_detect.cpp
  ccmain/page_record_fixes.cpp
  ccmain/text_pattern.cpp
  ccmain/page_style.cpp
)
