// MuPDF keeps a layout cache of each book it opens (<path>.accel) in $TEMP,
// else $TMP, else /var/tmp, named from the book's whole path; every test
// entry sets TEMP and TMP to its own scratch folder in the build tree.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <string>

// Where MuPDF's cache of `book` would go with no TEMP or TMP set, with any
// file left there by an earlier run removed, so a check after this run's
// mutool sees only this run's cache.
inline std::string ClearedMuPdfDefaultCache(const std::string& book) {
  char real[PATH_MAX];
  std::string name = realpath(book.c_str(), real) ? real : book;
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  for (char& c : name)
    if (c == '/') c = '%';
  const std::string cache = "/var/tmp/" + name + ".accel";
  unlink(cache.c_str());
  return cache;
}
