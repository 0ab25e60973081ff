// vkdoc on a mail store: info gives the message and attachment counts, and
// --message N draws the Nth message; past the last one it fails, as --page
// past the last page does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ShellRun.h"

namespace vkdoc_mail {

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(VkdocMail, MessageOptionChoosesTheStoresMessage) {
  char templ[] = "/tmp/vkdoc-mail-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  struct Remove {
    std::string dir;
    ~Remove() { std::system(("rm -rf '" + dir + "'").c_str()); }
  } remove{dir};
  ASSERT_EQ(vkdoc_test::RunShell("/usr/bin/python3 " + std::string(VKDOC_SOURCE_DIR) +
                                 "/scripts/fixtures/make_pst_fixtures.py " + dir)
                .code,
            0);
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string vkdoc = (bin ? std::string(bin) : "bin") + "/vkdoc";
  const std::string store = dir + "/unicode_plain.pst";
  const vkdoc_test::ShellResult info = vkdoc_test::RunShell(vkdoc + " info " + store);
  ASSERT_EQ(info.code, 0) << info.out;
  EXPECT_NE(info.out.find("messages:    7\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("attachments: 5\n"), std::string::npos) << "the first message's: " << info.out;
  EXPECT_NE(vkdoc_test::RunShell(vkdoc + " info " + store + " --message 2").out.find("attachments: 0\n"),
            std::string::npos);
  // Messages 2 to 7 have plain bodies only: drawn by the text loader.
  std::string pages[3];
  const int numbers[3] = {2, 3, 7};
  for (int i = 0; i < 3; ++i) {
    const std::string png = dir + "/m" + std::to_string(numbers[i]) + ".png";
    const vkdoc_test::ShellResult r =
        vkdoc_test::RunShell(vkdoc + " render " + store + " --message " + std::to_string(numbers[i]) + " --dpi 50 -o " + png);
    ASSERT_EQ(r.code, 0) << numbers[i] << ": " << r.out;
    pages[i] = Read(png);
    ASSERT_FALSE(pages[i].empty());
  }
  EXPECT_NE(pages[0], pages[1]);
  EXPECT_NE(pages[1], pages[2]);
  // Past the last message, every command refuses with the count and leaves
  // no output; a file that is no mail refuses the option.
  const std::string late = dir + "/m8.png";
  std::ofstream(dir + "/note.txt") << "not a mail\n";
  const std::string commands[] = {"render " + store + " --message 8 -o " + late, "info " + store + " --message 8",
                                  "convert " + store + " --message 99 -o " + dir + "/m99.json",
                                  "render " + dir + "/note.txt --message 1 -o " + late};
  const char* said[] = {"has 7 message(s); there is no message 8", "has 7 message(s); there is no message 8",
                        "has 7 message(s); there is no message 99", "--message does not apply"};
  for (size_t i = 0; i < 4; ++i) {
    const vkdoc_test::ShellResult r = vkdoc_test::RunShell(vkdoc + " " + commands[i]);
    EXPECT_EQ(r.code, 1) << commands[i] << ": " << r.out;
    EXPECT_NE(r.out.find(said[i]), std::string::npos) << commands[i] << ": " << r.out;
  }
  EXPECT_NE(0, access(late.c_str(), F_OK));
  EXPECT_NE(0, access((dir + "/m99.json").c_str(), F_OK));
  // The document-core road of a plain-body message: the header block's
  // labels and values and the body, as the model has them.
  const std::string json = dir + "/m2.json";
  const vkdoc_test::ShellResult converted = vkdoc_test::RunShell(vkdoc + " convert " + store + " --message 2 -o " + json);
  ASSERT_EQ(converted.code, 0) << converted.out;
  const vkdoc_test::ShellResult f1 = vkdoc_test::RunShell("/usr/bin/python3 " + std::string(VKDOC_SOURCE_DIR) +
                                                        "/scripts/fixtures/judge_mail_doccore.py " + dir +
                                                        "/model.json 'Message 2' " + json);
  ASSERT_EQ(f1.code, 0) << f1.out;
  EXPECT_GE(std::atof(f1.out.c_str()), 0.99) << f1.out;
  // An HTML body has no document form here.
  const vkdoc_test::ShellResult html = vkdoc_test::RunShell(vkdoc + " convert " + store + " --message 1 -o " + dir + "/m1.json");
  EXPECT_EQ(html.code, 1) << html.out;
  EXPECT_NE(html.out.find("status -16"), std::string::npos) << html.out;
  const vkdoc_test::ShellResult bad = vkdoc_test::RunShell(vkdoc + " info " + store + " --message 0");
  EXPECT_EQ(bad.code, 2) << bad.out;
  EXPECT_NE(bad.out.find("--message needs a message number"), std::string::npos) << bad.out;
}

}  // namespace vkdoc_mail
