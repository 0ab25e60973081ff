// MuPDF keeps a layout cache of each book it opens (<path>.accel) in $TEMP,
// else $TMP, else /var/tmp, named from the book's whole path; the tests'
// runs of mutool point it at their own scratch folder, which goes with them.
#pragma once

#include <stdlib.h>

#include <climits>
#include <string>

// The start of a shell command running mutool with its cache in `scratch`.
inline std::string MuTool(const std::string& scratch) {
  return "TEMP='" + scratch + "' TMP='" + scratch + "' mutool";
}

// Where MuPDF's cache of `book` would go with no TEMP or TMP set.
inline std::string MuPdfDefaultCache(const std::string& book) {
  char real[PATH_MAX];
  std::string name = realpath(book.c_str(), real) ? real : book;
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  for (char& c : name)
    if (c == '/') c = '%';
  return "/var/tmp/" + name + ".accel";
}
