# Character search in texts, shared by the Office readers' string code.
target_sources(vk_dox_shared PRIVATE DocxConvSearch.cpp)
