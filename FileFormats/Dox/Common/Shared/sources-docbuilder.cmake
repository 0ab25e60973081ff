# The document builder the word-processing plug-ins emit document-core
# documents through.
target_sources(vk_dox_shared PRIVATE
  DocBuilder.cpp)
