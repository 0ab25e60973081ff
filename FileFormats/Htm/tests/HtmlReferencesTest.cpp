/*
 * Checks the steps that rewrite addresses in HTML text and drop pictures. Most tests put a snippet
 * into a GrowBuffer, run one HtmlPrep step on it in place and compare the whole text, so damage
 * outside the address fails too. The others write or pick a file in the fixture folder and run the
 * whole pipeline through HtmlPrep_PrepareFile; they skip when that folder is not there. The steps
 * report through two int flags: changed says the text was altered, and local says a reference to a
 * local file was met, which the picture filter also reads on entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "HtmlFixtures.h"
#include "HtmlPrepareTools.h"

namespace {

using htmlfixtures::Fill;
using htmlfixtures::Text;

// Stands behind the snippets so that a value that grows or shrinks has text to move:
// "my%20pic.png" loses two bytes, and the tail must still follow intact.
const std::string kTail = "<p>and a good many words after the reference</p>";

struct RewriteCase {
  const char* in;
  const char* out;
};

TEST(HtmlReferences, RewriteDecodesSpacesInLocalValues) {
  // Decoding depends on both tag and attribute: src counts on img and script but not on p, while
  // background on p does count. An http address keeps its %20. In "a%20b%%c.css" the %20 is
  // decoded, and the "%%c", which is no valid escape, stays as it was.
  const RewriteCase cases[] = {
      {"<img src=\"my%20pic.png\">", "<img src=\"my pic.png\">"},
      {"<img src=\"http://h/my%20pic.png\">", "<img src=\"http://h/my%20pic.png\">"},
      {"<link href='a%20b%%c.css'>", "<link href='a b%%c.css'>"},
      {"<p background=\"x%20y.png\">", "<p background=\"x y.png\">"},
      {"<p src=\"not%20a%20ref\">", "<p src=\"not%20a%20ref\">"},
      {"<script src=\"a%20b.js\"></script>", "<script src=\"a b.js\"></script>"},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.in);
    GrowBuffer buffer;
    Fill(buffer, c.in + kTail);
    HtmlPrep_RewriteReferences(&buffer);
    EXPECT_EQ(Text(buffer), c.out + kTail);
    // The byte behind the text must be zero even after the text got shorter, so that it can be
    // read as a C string.
    EXPECT_EQ(buffer.Bytes()[buffer.length], 0);
  }
}

TEST(HtmlReferences, LocalReferencesGetTheSourceFolder) {
  struct Case {
    const char* path;
    const char* in;
    const char* out;
    // The flag expected from the call. It is 1 for a file address even when that was absolute
    // already, and 0 for http, data: and a bare "#top".
    int local;
  } cases[] = {
      {"/books/x/ch1.html", "<img src=\"p.png\">", "<img src=\"/books/x/p.png\">", 1},
      {"/books/x/ch1.html", "<img src=\"data:image/png;base64,AAAA\">", "<img src=\"data:image/png;base64,AAAA\">", 0},
      {"/books/x/ch1.html", "<img src='http://h/p.png'>", "<img src='http://h/p.png'>", 0},
      {"/books/x/ch1.html", "<link rel=x href=\"s.css\">", "<link rel=x href=\"/books/x/s.css\">", 1},
      {"/books/x/ch1.html", "<iframe src=f.html></iframe>", "<iframe src=/books/x/f.html></iframe>", 1},
      {"C:\\books\\y\\ch.html", "<img src=\"p.png\">", "<img src=\"C:/books/y/p.png\">", 1},
      // Already absolute, or not an address: left alone.
      {"/books/x/ch1.html", "<img src=\"/abs/p.png\">", "<img src=\"/abs/p.png\">", 1},
      {"/books/x/ch1.html", "<link href=\"#top\">", "<link href=\"#top\">", 0},
      // A folder that would break the value goes in percent-encoded.
      {"/tmp/a b#c%d\"e/x.html", "<img src=\"p.png\">", "<img src=\"/tmp/a%20b%23c%25d%22e/p.png\">", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    GrowBuffer buffer;
    Fill(buffer, c.in + kTail);
    // Starts at 0, so a 1 afterwards can only come from this call.
    int local = 0;
    ASSERT_EQ(HtmlPrep_PrepareReferences(c.path, &buffer, 0, &local), 1);
    EXPECT_EQ(Text(buffer), c.out + kTail);
    EXPECT_EQ(local, c.local);
  }
}

// The rewrite keeps the length. The ten characters of xlink:href become seven spaces and src, and
// the 22 characters of the removed svg tags (16 opening, 6 closing) return as spaces behind the
// picture. The picture's address stays relative in this case.
TEST(HtmlReferences, SvgAroundOnePictureBecomesThePicture) {
  const std::string svg = "<svg width=\"10\"><image width=\"5\" xlink:href=\"c.jpg\"/></svg>";
  const std::string image = "<image width=\"5\"        src=\"c.jpg\"/>";
  GrowBuffer buffer;
  Fill(buffer, svg + kTail);
  int local = 0;
  ASSERT_EQ(HtmlPrep_MakeReferencesAbsolute("/b/x.html", &buffer, 0, &local), 1);
  EXPECT_EQ(Text(buffer), image + std::string(svg.size() - image.size(), ' ') + kTail);

  // Neither of these pictures has a width of its own, and both keep their svg wrapper. Only the
  // address inside changes, from c.jpg to /b/c.jpg.
  for (const std::string& kept : {std::string("<svg width=\"10\"><image x=\"1\" xlink:href=\"c.jpg\"/></svg>"),
                                  std::string("<svg><image xlink:href=\"c.jpg\"/></svg>")}) {
    Fill(buffer, kept + kTail);
    ASSERT_EQ(HtmlPrep_MakeReferencesAbsolute("/b/x.html", &buffer, 0, &local), 1);
    std::string want = kept;
    want.replace(want.find("c.jpg"), 5, "/b/c.jpg");  // a kept picture's own reference
    EXPECT_EQ(Text(buffer), want + kTail);
  }
  // The same text that was unwrapped above keeps its svg when the third argument is 1, and then
  // its address gets the folder as well.
  Fill(buffer, svg + kTail);
  ASSERT_EQ(HtmlPrep_MakeReferencesAbsolute("/b/x.html", &buffer, 1, &local), 1);
  std::string kept = svg;
  kept.replace(kept.find("c.jpg"), 5, "/b/c.jpg");
  EXPECT_EQ(Text(buffer), kept + kTail) << "keep svg";
}

// hosts is a list of allowed hosts separated by '|'. An empty out means the whole tag is removed;
// the word BLANK means the tag stays but its address is overwritten with spaces.
struct FilterCase {
  const char* hosts;
  const char* in;
  const char* out;
};

TEST(HtmlReferences, ImageFilterDropsPixelsAndForeignHosts) {
  // A plain host matches itself and its www form in both directions, but no other subdomain, and
  // "ah.example" does not pass as "h.example". "*.h.example" takes subdomains and not h.example
  // itself. The empty entry behind the bar in "other.example|" lets every host through. Relative
  // and data: addresses are not measured against the list. Without a src the picture goes, and
  // spaces between '=' and the value are dropped.
  const FilterCase cases[] = {
      {"", "<img src=\"t.png\" width=1 height=\"1\">", ""},
      {"", "<img src=\"t.png\" width=2 height=1>", "<img src=\"t.png\" width=2 height=1>"},
      {"", "<img src=\"t.png\" width=auto height=auto>", "<img src=\"t.png\" width=auto height=auto>"},
      {"", "<img alt=none>", ""},
      {"", "<img src =  \"a.png\">", "<img src =\"a.png\">"},
      {"h.example", "<img src=\"http://h.example/a.png\">", "<img src=\"http://h.example/a.png\">"},
      {"h.example", "<img src=\"http://www.h.example/a.png\">", "<img src=\"http://www.h.example/a.png\">"},
      {"h.example", "<img src=\"http://ah.example/a.png\">", "BLANK"},
      {"h.example", "<img src=\"http://a.h.example/a.png\">", "BLANK"},
      {"*.h.example", "<img src=\"http://a.h.example/a.png\">", "<img src=\"http://a.h.example/a.png\">"},
      {"*.h.example", "<img src=\"http://h.example/a.png\">", "BLANK"},
      {"www.h.example", "<img src=\"https://h.example/a.png\">", "<img src=\"https://h.example/a.png\">"},
      {"other.example|", "<img src=\"http://x.example/a.png\">", "<img src=\"http://x.example/a.png\">"},
      {"other.example", "<img src=\"data:image/png;base64,AAAA\">", "<img src=\"data:image/png;base64,AAAA\">"},
      {"other.example", "<img src=\"a.png\">", "<img src=\"a.png\">"},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(std::string(c.hosts) + " " + c.in);
    GrowBuffer buffer;
    Fill(buffer, std::string("<p>") + c.in + kTail);
    int changed = 0;
    // With 1 on entry a local picture has been met before, so the 1 x 1 one is dropped. Starting
    // from 0 it would be kept, as FirstLocalImageSetsTheFlag shows.
    int local = 1;
    ASSERT_EQ(HtmlPrep_FilterImages(&buffer, c.hosts, &changed, &local), 1);
    std::string want = c.out;
    if (want == "BLANK") {  // the address overwritten with spaces
      want = c.in;
      const size_t from = want.find('"') + 1;
      const size_t to = want.find('"', from);
      want.replace(from, to - from, std::string(to - from, ' '));
    }
    EXPECT_EQ(Text(buffer), "<p>" + want + kTail);
    // The flag must be 1 exactly when the text differs, which includes the case where only spaces
    // were removed.
    EXPECT_EQ(changed, want != c.in ? 1 : 0);
  }
  GrowBuffer cut;
  // The text ends inside the img tag. The unfinished tag is cut from its '<' to the end, and this
  // counts as a change.
  Fill(cut, "<p>kept</p><img src=\"a.png\" alt=");
  int changed = 0;
  int local = 1;
  ASSERT_EQ(HtmlPrep_FilterImages(&cut, "", &changed, &local), 1);
  EXPECT_EQ(Text(cut), "<p>kept</p>");
  EXPECT_EQ(changed, 1);
}

// Both pictures are 1 x 1, yet the first stays because local is still 0 when it is met. It sets
// the flag, and the second is then dropped.
TEST(HtmlReferences, FirstLocalImageSetsTheFlag) {
  GrowBuffer buffer;
  Fill(buffer, "<img src=\"a.png\" width=1 height=1><img src=\"b.png\" width=1 height=1>" + kTail);
  int changed = 0;
  int local = 0;
  ASSERT_EQ(HtmlPrep_FilterImages(&buffer, "", &changed, &local), 1);
  EXPECT_EQ(local, 1);
  EXPECT_EQ(Text(buffer), "<img src=\"a.png\" width=1 height=1>" + kTail);
}

// The whole pipeline on a page of our script, judged by python3-lxml.
TEST(HtmlReferences, PipelineOutputAsLxmlSeesIt) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  const std::string folder = dir + "/pages/";
  HtmlLoadOptions options{};
  options.uStructSize = sizeof options;
  std::strcpy(options.ImageHosts, "allowed.example|*.pattern.example");
  GrowBuffer buffer;
  int changed = 0;
  int local = 0;
  ASSERT_EQ(HtmlPrep_PrepareFile((folder + "refs.html").c_str(), &buffer, 0, &options, &changed, &local), 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(local, 1);
  const std::string out = dir + "/prepared.html";
  htmlfixtures::WriteFile(out, Text(buffer));
  // Prints one tab-separated row for each address attribute. The strip() matters for the blocked
  // picture: its address is all spaces by now and so comes out as an empty value.
  const std::string script =
      "import sys, lxml.html\n"
      "doc = lxml.html.parse(sys.argv[1]).getroot()\n"
      "for el in doc.iter():\n"
      "    for attr in ('src', 'href', 'background'):\n"
      "        v = el.get(attr)\n"
      "        if v is not None and el.tag in ('img', 'script', 'iframe', 'link', 'body'):\n"
      "            print('%s\\t%s\\t%s\\t%s' % (el.tag, el.get('alt') or '', attr, v.strip()))\n";
  htmlfixtures::WriteFile(dir + "/list_refs.py", script);
  std::stringstream listing(htmlfixtures::Run("/usr/bin/python3 '" + dir + "/list_refs.py' '" + out + "'"));
  std::map<std::string, std::string> refs;  // tag/alt -> value
  int images = 0;
  for (std::string line; std::getline(listing, line);) {
    std::stringstream row(line);
    std::string tag, alt, attr, value;
    std::getline(row, tag, '\t');
    std::getline(row, alt, '\t');
    std::getline(row, attr, '\t');
    std::getline(row, value, '\t');
    refs[tag + "/" + alt] = value;
    // Counts rows and not map entries, since two pictures with the same alt would share one key.
    images += tag == "img";
  }
  // These are the eight img keys looked up below. The count also proves that the blocked picture
  // is still in the page, because refs would answer an empty string for an absent key as well.
  EXPECT_EQ(images, 8) << "the 1 x 1 picture is gone";
  EXPECT_EQ(refs["img/one"], folder + "pic.png");
  EXPECT_EQ(refs["img/two"], folder + "my pic.png");
  EXPECT_EQ(refs["img/three"], folder + "sub dir/deep.png");
  EXPECT_EQ(refs["link/"], folder + "style.css");
  EXPECT_EQ(refs["script/"], folder + "code.js");
  EXPECT_EQ(refs["iframe/"], folder + "frame.html");
  EXPECT_EQ(refs["body/"], folder + "back.png");
  EXPECT_EQ(refs["img/remote ok"], "http://allowed.example/a.png");
  EXPECT_EQ(refs["img/www form"], "https://www.allowed.example/b.png");
  EXPECT_EQ(refs["img/star form"], "http://cdn.pattern.example/c.png");
  EXPECT_EQ(refs["img/blocked"], "");
  EXPECT_EQ(refs["img/inline"].rfind("data:image/png;base64,", 0), 0u);
  // A right-looking path is not enough: each address must open as a file with content. This
  // catches a %20 left undecoded in "my pic.png".
  for (const char* key : {"img/one", "img/two", "img/three", "link/", "script/", "iframe/", "body/"})
    EXPECT_EQ(htmlfixtures::ReadFile(refs[key]).empty(), false) << key << " names a file that exists";
}

TEST(HtmlReferences, MailMessageIsReported) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  GrowBuffer buffer;
  int changed = 0;
  int local = 0;
  // Results other than 1 are not all errors of one kind, so a caller has to compare with 1 and not
  // just test for nonzero. Null options are accepted.
  EXPECT_EQ(HtmlPrep_PrepareFile((dir + "/sniff/mail_html.eml").c_str(), &buffer, 0, nullptr, &changed, &local), 5);
  EXPECT_EQ(HtmlPrep_PrepareFile((dir + "/sniff/absent.html").c_str(), &buffer, 0, nullptr, &changed, &local),
            VK_ERR_FILE_OPEN);
}

TEST(HtmlReferences, PageSizeClassesAreCleared) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  // The style rule ties div.land to the page named land, which has a size. Only that class is
  // cleared; "other" has no such rule and stays.
  const std::string page =
      "<html><head><style>\ndiv.land\n  page:land\n@page land\n  size: landscape\n</style></head>"
      "<body><div class=\"land\">wide</div><div class=\"other\">x</div>" + kTail + "</body></html>";
  const std::string path = dir + "/classes.html";
  htmlfixtures::WriteFile(path, page);
  GrowBuffer buffer;
  int changed = 0;
  int local = 0;
  ASSERT_EQ(HtmlPrep_PrepareFile(path.c_str(), &buffer, 0, nullptr, &changed, &local), 1);
  EXPECT_EQ(changed, 1);
  const std::string text = Text(buffer);
  // class="land" is twelve characters long and is overwritten with twelve spaces, so the text
  // keeps its length.
  EXPECT_NE(text.find("<div " + std::string(12, ' ') + ">wide</div>"), std::string::npos) << text;
  EXPECT_NE(text.find("<div class=\"other\">"), std::string::npos);
}

TEST(HtmlReferences, HostileTextsFinishInLinearTime) {
  std::string images;
  for (int i = 0; i < 100000; ++i) images += "<img src=\"http://t" + std::to_string(i % 7) + ".example/p.png\">";
  GrowBuffer buffer;
  Fill(buffer, "<p>x</p>" + images + kTail);
  std::string stars;
  // A thousand "*" entries against 100000 pictures would be 100 million comparisons if the whole
  // list were walked for each picture. As "*" allows every host, nothing changes, and the next
  // call still gets the full text.
  for (int i = 0; i < 1000; ++i) stars += i ? "|*" : "*";
  int changed = 0;
  int local = 1;
  ASSERT_EQ(HtmlPrep_FilterImages(&buffer, stars.c_str(), &changed, &local), 1);
  EXPECT_EQ(changed, 0);
  ASSERT_EQ(HtmlPrep_FilterImages(&buffer, "t1.example", &changed, &local), 1);
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(HtmlPrep_PrepareReferences("/x/y.html", &buffer, 0, &local), 1);

  // Ten MiB of a character that could open a tag or a quote at every position. With no reference
  // in it, the length must stay the same.
  for (char fill : {'<', '"'}) {
    Fill(buffer, std::string(10u << 20, fill));
    ASSERT_EQ(HtmlPrep_FilterImages(&buffer, "a.example", &changed, &local), 1);
    ASSERT_EQ(HtmlPrep_PrepareReferences("/x/y.html", &buffer, 0, &local), 1);
    EXPECT_EQ(buffer.length, 10u << 20);
  }
  // Three svg tags that never end, with a long text behind them: a search for the end restarted at
  // each one would cross that text again.
  Fill(buffer, std::string(1u << 20, 'a') + "<svg <svg <svg " + std::string(1u << 20, 'b'));
  ASSERT_EQ(HtmlPrep_MakeReferencesAbsolute("/x/y.html", &buffer, 0, &local), 1);
}

}  // namespace
