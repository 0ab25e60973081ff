// Dictionary files written by the tests themselves.
#ifndef VK_SPELLCHECK_TESTDICTIONARY_H
#define VK_SPELLCHECK_TESTDICTIONARY_H

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

// Owns one dictionary file in a directory of its own and deletes both at the end of its scope, so
// path() and dir() name something real only while the object lives.
class TempDictionary {
 public:
  explicit TempDictionary(const std::string& content) {
    char dir[] = "/tmp/spelldictXXXXXX";
    dir_ = mkdtemp(dir);
    // The file name is the same each time; the fresh directory keeps several live instances apart.
    path_ = dir_ + "/VORK.en.dic";
    // The unnamed stream closes at the end of this statement, so the content is on disk before a
    // test loads it. Binary mode keeps "\r\n" as written.
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempDictionary() {
    // The file goes first, since rmdir only removes an empty directory.
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  const char* path() const { return path_.c_str(); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string path_;
};

// A small English dictionary with numbered flags through [Aliases]:
// 1 = prefix "re", 2 = plural suffixes, 3 = "ed", 4 = no rule.
inline const char* kSmallEnglish =
    "[Copyright]\n"
    "made by the tests\n"
    "[Try]\n"
    "esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ\n"
    "[Replace]\n"
    "f ph\n"
    "[Aliases]\n"
    "1\n"
    "2\n"
    "1,2\n"
    "3\n"
    "4\n"
    "2,3\n"
    "[Prefix]\n"
    "1 Y 1\n"
    "1 0 re .\n"
    "[Suffix]\n"
    "2 Y 2\n"
    "2 0 s [^sy]\n"
    "2 y ies [^aeiou]y\n"
    "3 N 1\n"
    "3 0 ed [^ey]\n"
    "[Words]\n"
    "word/3//50\n"
    "cat/2//60\n"
    "city/2//40\n"
    "Paris/5//30\n"
    "read/3//20\n"
    "jump/6//10\n"
    "phone/2//45\n"
    "hello/5//70\n"
    "world/2//70\n"
    "the/5//90\n"
    "house/2//55\n"
    "horse/2//35\n"
    "dog/2//65\n"
    "NASA/5//20\n"
    "straße/5//10\n"
    "strasse/5//5\n"
    "nothing/5//40\n"
    "spelling/5//30\n"
    "fuss/5//3\n";

#endif
