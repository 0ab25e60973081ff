// E-book packagings of the HTML writer: the page HTML and its resource files
// wrapped into an EPUB zip or a MOBI (Palm database) book.
#ifndef VK_DOCWRTHTM_EBOOKPACKAGES_H
#define VK_DOCWRTHTM_EBOOKPACKAGES_H

#include <string>
#include <vector>

// Writes the EPUB at output from the page file and the files it names
// (pictures, fonts, style sheet; each under its files directory). 1 or a status.
int Epub_Write(const std::string& output, const std::string& pageFile, const std::vector<std::string>& images,
               const std::vector<std::string>& resources, const std::string& title);

// Writes the MOBI book at output from the page file and its pictures, in the
// order the page draws them. 1 or a status.
int Mobi_Write(const std::string& output, const std::string& pageFile, const std::vector<std::string>& images,
               const std::string& title);

#endif
