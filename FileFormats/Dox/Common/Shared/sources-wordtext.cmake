# Number and date texts the Word readers share (DOCX, DOC, RTF).
target_sources(vk_dox_shared PRIVATE WordNumberText.cpp WordFieldText.cpp)
