# The engine library over the adaptations: call frame, rendering, page and
# document information, the facade and the font data of installed faces.
vk_add_library(vkpdfpsengine
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineRender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineFonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineBitmap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineOutput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnotExtraction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnotCloudyPath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnotSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnotPdfmark.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PSEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineImages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineObjects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineResources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineNavigation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineScripts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineAttachments.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VKPdfEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineSave.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinearizedWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineForms.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineProperties.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XmpPacket.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineEditing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineRedaction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineCrypto.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineSignatures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfEngineContents.cpp
  LIBS vkpdf vkdrw vkfil
  PRIVATE_LIBS vkpdfadaptations vkcommon vkaccountedbuffer
  INCLUDES ${CMAKE_CURRENT_LIST_DIR})
# The drawing-engine factory lives with the font loaders it serves.
# The TrueType library is shared code here, not an interface of the engine.
target_link_options(vkpdfpsengine PRIVATE "LINKER:--undefined=CreateDrawingEngine"
  "LINKER:--undefined=DestroyDrawingEngine" "LINKER:--exclude-libs,libvkttf.a")
# Signatures: the crypto binding's first library name is the Office decrypter's.
target_link_libraries(vkpdfpsengine_obj PRIVATE vk_dox_shared)
target_link_libraries(vkpdfpsengine PRIVATE vk_dox_shared)
