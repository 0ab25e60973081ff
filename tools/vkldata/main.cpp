// vkldata: builds, lists, replaces and extracts the components of a language
// data file (VORK.<lang>.bin).
#include <stdio.h>
#include <string.h>

#include "ccutil/language_data.h"
#include "vkstatus.h"

namespace {

int usage() {
  fprintf(stderr,
          "usage: vkldata combine [--binary-header] <prefix> <output>\n"
          "                                               pack <prefix><kind> files into <output>; with\n"
          "                                               --binary-header the file starts with the binary\n"
          "                                               header and the components are binary forms\n"
          "       vkldata list <data file>                list the components\n"
          "       vkldata replace <data file> <output> <component file>...\n"
          "                                               copy with the named components replaced\n"
          "       vkldata extract <data file> <component file>...\n"
          "                                               write components, kind taken from the suffix\n");
  return 2;
}

bool open_data(LanguageDataManager& manager, const char* path) {
  manager.Init(nullptr, path);
  if (manager.data_file()) return true;
  fprintf(stderr, "vkldata: %s: cannot open or not a language data file\n", path);
  return false;
}

int list(const char* path) {
  LanguageDataManager manager;
  if (!open_data(manager, path)) return 1;
  printf("entries %d%s%s\n", manager.entry_count(), manager.swapped() ? " (other byte order)" : "",
         manager.binary_header() ? " (binary header)" : "");
  for (int kind = 0; kind < LANGDATA_KIND_COUNT; ++kind) {
    if (manager.offset(kind) == -1) continue;
    printf("%2d %-14s offset %lld size %lld\n", kind, language_data_kind_name(kind),
           static_cast<long long>(manager.offset(kind)), static_cast<long long>(manager.component_size(kind)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const char* command = argv[1];
  bool binary_header = argc == 5 && strcmp(argv[2], "--binary-header") == 0;
  if (strcmp(command, "combine") == 0 && (argc == 4 || binary_header)) {
    const char* prefix = argv[argc - 2];
    const char* output = argv[argc - 1];
    LanguageDataManager manager;
    bool success = false;
    int status = manager.combine_component_files(prefix, output, &success, binary_header);
    if (status != VK_SUCCESS || !success) {
      fprintf(stderr, "vkldata: %s not written (status %d): needs %sunicharset, and with %sinttemp also "
              "pffmtable and normproto\n", output, status, prefix, prefix);
      return 1;
    }
    return 0;
  }
  if (strcmp(command, "list") == 0 && argc == 3) return list(argv[2]);
  if (strcmp(command, "replace") == 0 && argc >= 5) {
    LanguageDataManager manager;
    if (!open_data(manager, argv[2])) return 1;
    for (int i = 4; i < argc; ++i)
      if (!LanguageDataManager::kind_from_file_name(argv[i], nullptr, nullptr)) {
        fprintf(stderr, "vkldata: %s: suffix names no component kind\n", argv[i]);
        return 1;
      }
    bool success = false;
    int status = manager.replace_components(argv[3], argv + 4, argc - 4, &success);
    if (status != VK_SUCCESS || !success) {
      fprintf(stderr, "vkldata: %s not written (status %d)\n", argv[3], status);
      return 1;
    }
    return 0;
  }
  if (strcmp(command, "extract") == 0 && argc >= 4) {
    LanguageDataManager manager;
    if (!open_data(manager, argv[2])) return 1;
    int failures = 0;
    for (int i = 3; i < argc; ++i) {
      bool success = false;
      int status = manager.extract_component(argv[i], &success);
      if (status == VK_SUCCESS && success) continue;
      ++failures;
      if (status == VK_FALSE_OR_NOT_FOUND)
        fprintf(stderr, "vkldata: %s: component not in %s\n", argv[i], argv[2]);
      else
        fprintf(stderr, "vkldata: %s: not extracted (status %d)\n", argv[i], status);
    }
    return failures ? 1 : 0;
  }
  return usage();
}
