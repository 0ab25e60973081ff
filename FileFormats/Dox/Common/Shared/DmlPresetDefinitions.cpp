#include "DmlPresetDefinitions.h"

#include <memory>
#include <new>

#include <pugixml.hpp>

namespace {

std::unique_ptr<pugi::xml_document> ParseDefinitions() {
  try {
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result result =
        document->load_buffer(kDmlPresetDefinitionsText, kDmlPresetDefinitionsSize,
                              pugi::parse_default, pugi::encoding_utf8);
    if (!result || !document->first_child()) return nullptr;
    return document;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

const pugi::xml_document* DmlPresetDefinitions() {
  // Parsing all definitions costs far more than drawing one shape, so it is
  // done once; the document is only read afterwards, which pugixml allows
  // from several threads at once.
  static std::unique_ptr<pugi::xml_document> parsed = ParseDefinitions();
  return parsed.get();
}
