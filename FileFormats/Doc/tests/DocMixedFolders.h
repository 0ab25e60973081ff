// The folders of LibreOffice's DOC files of ordinary mixed documents, made
// once per test program by their scripts ("" when they cannot be made).
#ifndef VK_DOC_TESTS_MIXED_FOLDERS_H
#define VK_DOC_TESTS_MIXED_FOLDERS_H

#include <string>

#include "DocHostPages.h"

namespace doc_mixed_folders {

using doc_host_pages::ScriptFixtures;

// The first set (make_doc_mixed_fixtures.py).
inline const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-mixed", "make_doc_mixed_fixtures.py",
                     {"make_word_mixed_documents.py", "docx_fixture_common.py"});
  return folder;
}

// The second set (make_word_mixed_documents2.py, which writes LibreOffice's
// view of each DOC itself).
inline const std::string& SecondFolder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-mixed2", "make_word_mixed_documents2.py",
                     {"make_word_mixed_documents.py", "docx_fixture_common.py"});
  return folder;
}

// The third set (make_word_mixed_documents3.py).
inline const std::string& ThirdFolder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-mixed3", "make_word_mixed_documents3.py",
                     {"make_word_mixed_documents.py", "make_word_mixed_documents2.py", "docx_fixture_common.py"});
  return folder;
}

// The fourth set (make_word_mixed_documents4.py).
inline const std::string& FourthFolder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-mixed4", "make_word_mixed_documents4.py",
                     {"make_word_mixed_documents.py", "make_word_mixed_documents2.py", "docx_fixture_common.py"});
  return folder;
}

// A header holding a locked date (make_doc_header_date_fixtures.py).
inline const std::string& HeaderDateFolder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-hdrdate", "make_doc_header_date_fixtures.py",
                     {"make_word_mixed_documents.py", "make_word_mixed_documents4.py", "make_word_mixed_documents2.py",
                      "docx_fixture_common.py"});
  return folder;
}

// Header and footer tables of a two-column page (make_doc_marginal_tables.py).
inline const std::string& MarginalTablesFolder() {
  static const std::string folder = ScriptFixtures("vk-doc-hftables", "make_doc_marginal_tables.py",
                                                   {"make_word_mixed_documents.py", "docx_fixture_common.py"});
  return folder;
}

// The fifth set (make_word_mixed_documents5.py).
inline const std::string& FifthFolder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-mixed5", "make_word_mixed_documents5.py",
                     {"make_word_mixed_documents.py", "make_word_mixed_documents2.py", "make_word_mixed_documents4.py",
                      "docx_fixture_common.py"});
  return folder;
}

// The sixth set (make_word_mixed_documents6.py).
inline const std::string& SixthFolder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-mixed6", "make_word_mixed_documents6.py",
                     {"make_word_mixed_documents.py", "make_word_mixed_documents2.py", "make_word_mixed_documents4.py",
                      "make_word_mixed_documents5.py", "docx_fixture_common.py"});
  return folder;
}

// Justified lines holding a fixed date (make_doc_justified_field_fixtures.py).
inline const std::string& JustifiedFieldFolder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-justfield", "make_doc_justified_field_fixtures.py",
                     {"make_word_mixed_documents.py", "make_word_mixed_documents4.py", "make_word_mixed_documents2.py",
                      "docx_fixture_common.py"});
  return folder;
}

}  // namespace doc_mixed_folders

#endif
