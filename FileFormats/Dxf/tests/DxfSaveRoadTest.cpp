// Drawings saved the way a user saves them (`vkdoc convert x.dxf -o y.dxf`,
// both forms), judged by independent readers: python3-ezdxf opens each save
// with no audit error or fix and finds its entities, texts, colours and
// blocks; LibreOffice Draw shows its texts; and vkdoc draws it again like
// the source (blurred SSIM of the pages, scripts/fixtures/page_ssim.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace dxf_save_road {

// Only an unset variable gives the fallback; one that is set but empty comes back as an empty
// string.
std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

bool Have(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// Runs the command through the shell and keeps its standard output alone. The exit status is
// dropped, so a failed command shows up as short or empty output: callers notice it when the JSON
// does not parse to an object or when atof turns the text into 0.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A value that is not an array counts as an empty list, and elements that are not strings are
// passed over, so GetString is not called on them.
bool Has(const rapidjson::Value& list, const char* name) {
  if (!list.IsArray()) return false;
  for (const auto& v : list.GetArray())
    if ((v.IsString() && std::string(v.GetString()) == name)) return true;
  return false;
}

// Drops the characters at which a PDF text dump may break or pad a phrase, so "Hall 2\nNorth" and
// "Hall 2 North" both become "Hall2North". Tabs stay.
std::string Squeezed(std::string s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\f' && c != '\r') out += c;
  return out;
}

class DxfSaveRoad : public ::testing::Test {
 protected:
  // Shared by the whole suite and made once; empty when the temporary directory could not be made,
  // which also keeps the teardown from running its rm.
  static std::string dir;
  static void SetUpTestSuite() {
    char name[] = "/tmp/dxf_save_XXXXXX";
    // mkdtemp replaces the X characters inside name itself, so the array must be writable and
    // holds the final path on success.
    dir = mkdtemp(name) ? name : "";
    // The script's status is not looked at here: a run that fails leaves no expected.json, and
    // SetUp turns that into a skip.
    if (!dir.empty())
      std::system((Env("VK_PYTHON", "/usr/bin/python3") + " " + Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") +
                   "/make_dxf_writer_fixtures.py " + dir + " >/dev/null 2>&1")
                      .c_str());
  }
  static void TearDownTestSuite() {
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
  void SetUp() override {
    if (!Have(Env("VK_BIN_DIR", ".") + "/vkdoc")) GTEST_SKIP() << "vkdoc is not built";
    if (!Have(dir + "/expected.json")) GTEST_SKIP() << "fixtures not made (python3-ezdxf missing?)";
  }
  // The leading assignment works because the shell runs the command. It turns leak detection off
  // in an AddressSanitizer build, so that leaks found at exit do not change the exit status the
  // test compares with 0.
  static std::string Vkdoc() { return "ASAN_OPTIONS=detect_leaks=0 " + Env("VK_BIN_DIR", ".") + "/vkdoc"; }
  static std::string Python() { return Env("VK_PYTHON", "/usr/bin/python3"); }
  static std::string Ssim(const std::string& a, const std::string& b) {
    return Capture(Python() + " " + Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/page_ssim.py " + a + " " + b);
  }
};
std::string DxfSaveRoad::dir;

// Runs in two passes. The first saves each source in both versions, has each save judged and
// redrawn, and gathers the files meant for LibreOffice. Then one soffice run converts them all,
// and the second pass looks for the wanted texts in the PDFs.
TEST_F(DxfSaveRoad, SavedDrawingsReopenAndRedrawAsTheirSources) {
  rapidjson::Document expected;
  expected.Parse(Bytes(dir + "/expected.json").c_str());
  ASSERT_TRUE(expected.IsObject());
  // Looked up early but acted on only after the first pass, so the ezdxf and SSIM checks run
  // without LibreOffice too.
  const bool office = std::system("command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") == 0;
  std::string lo;  // the saves LibreOffice converts, in one run
  for (const auto& m : expected.GetObject()) {
    const std::string name = m.name.GetString();
    const rapidjson::Value& want = m.value;
    const std::string source = dir + "/" + name + ".dxf";
    // The reference picture is made once per source, since both versions are compared with it.
    ASSERT_EQ(std::system((Vkdoc() + " render " + source + " -o " + dir + "/" + name + ".png >/dev/null 2>&1").c_str()),
              0)
        << name;
    for (const char* v : {"12", "13"}) {
      SCOPED_TRACE(name + " as R" + v);
      const bool r12 = v[1] == '2';
      const std::string base = dir + "/" + name + "_v" + v;
      ASSERT_EQ(std::system((Vkdoc() + " convert " + source + " --page 1 --dxf-version " + v + " -o " + base +
                             ".dxf >/dev/null 2>&1")
                                .c_str()),
                0);
      // Standard error is discarded to keep the captured text pure JSON; a judge that dies gives a
      // document that is no object, and the next assertion stops there.
      rapidjson::Document judged;
      judged.Parse(Capture(Python() + " " + Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures") + "/judge_dxf_output.py " +
                           base + ".dxf 2>/dev/null")
                       .c_str());
      ASSERT_TRUE(judged.IsObject());
      EXPECT_STREQ(judged["version"].GetString(), r12 ? "AC1009" : "AC1015");  // ezdxf takes R13 as R2000
      EXPECT_EQ(judged["errors"].GetInt(), 0);
      EXPECT_EQ(judged["fixes"].GetInt(), 0);
      for (const auto& message : judged["messages"].GetArray()) ADD_FAILURE() << message.GetString();
      // "types" holds for both versions, "types12" or "types13" for one. Only the presence of a
      // type among the counts is checked, not how often it occurs.
      for (const char* key : {"types", r12 ? "types12" : "types13"}) {
        if (!want.HasMember(key)) continue;
        for (const auto& type : want[key].GetArray())
          EXPECT_TRUE(judged["counts"].HasMember(type.GetString())) << type.GetString();
      }
      if (want.HasMember("texts"))
        for (const auto& text : want["texts"].GetArray()) {
          // A wanted text may be part of a longer one in the save, so a substring is enough.
          bool found = false;
          for (const auto& got : judged["texts"].GetArray())
            found |= std::string(got.GetString()).find(text.GetString()) != std::string::npos;
          EXPECT_TRUE(found) << text.GetString();
        }
      if (want.HasMember("colours"))
        for (const auto& colour : want["colours"].GetArray()) {
          bool found = false;
          for (const auto& got : judged["colours"].GetArray()) found |= got.GetInt() == colour.GetInt();
          EXPECT_TRUE(found) << "colour " << colour.GetInt();
        }
      if (want.HasMember("inserts"))
        for (const auto& block : want["inserts"].GetArray()) EXPECT_TRUE(Has(judged["inserts"], block.GetString()));
      if (want.HasMember("layers"))
        for (const auto& layer : want["layers"].GetArray()) EXPECT_TRUE(judged["layers"].HasMember(layer.GetString()));
      // Drawn again like the source: by vkdoc, or, where our drawing shows a
      // pattern by its own brush, by ezdxf's drawing of both files.
      double ssim = 0;
      // Both files go through the same drawing script at the same 640 by 384 size, so the score
      // compares the files and not two renderers. The .ez.png names keep these pictures apart from
      // vkdoc's own .png.
      if (r12 && want.HasMember("ezdxf12")) {
        const std::string draw = Python() + " " + Env("VK_TEST_SOURCE_DIR", ".") + "/dxf_lo_compare.py draw ";
        ASSERT_EQ(std::system((draw + source + " " + dir + "/" + name + ".ez.png 640 384").c_str()), 0);
        ASSERT_EQ(std::system((draw + base + ".dxf " + base + ".ez.png 640 384").c_str()), 0);
        ssim = std::atof(Ssim(base + ".ez.png", dir + "/" + name + ".ez.png").c_str());
      } else {
        ASSERT_EQ(std::system((Vkdoc() + " render " + base + ".dxf -o " + base + ".png >/dev/null 2>&1").c_str()), 0);
        ssim = std::atof(Ssim(base + ".png", dir + "/" + name + ".png").c_str());
      }
      // atof gives 0 for empty or non-numeric output, so a comparison script that fails ends up
      // here as a score below the limit.
      EXPECT_GE(ssim, 0.95);
      std::printf("%-14s R%s  SSIM %.4f\n", name.c_str(), v, ssim);
      // Each path brings its own leading space, as the list is pasted straight behind the output
      // directory. A source with only "lo12" adds its _v12 file and not its _v13 one.
      if (want.HasMember("lo") || (r12 && want.HasMember("lo12"))) lo += " " + base + ".dxf";
    }
  }
  // Failures recorded in the first pass still make the test fail; the skip only leaves out the
  // LibreOffice part.
  if (!office) GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
  // The profile lives in the test directory, so the run neither touches nor waits for the user's
  // own LibreOffice profile, and it is removed with the directory. The status is not checked: a
  // missing PDF is reported in the loop below.
  std::system(("cd " + dir + " && soffice --headless -env:UserInstallation=file://" + dir +
               "/lo_profile --convert-to pdf --outdir " + dir + lo + " >/dev/null 2>&1")
                  .c_str());
  for (const auto& m : expected.GetObject()) {
    const std::string name = m.name.GetString();
    for (const char* v : {"12", "13"}) {
      const bool r12 = v[1] == '2';
      std::vector<std::string> texts;
      for (const char* key : {"lo", r12 ? "lo12" : ""})
        if (m.value.HasMember(key))
          for (const auto& t : m.value[key].GetArray()) texts.push_back(t.GetString());
      if (texts.empty()) continue;
      const std::string pdf = dir + "/" + name + "_v" + v + ".pdf";
      ASSERT_TRUE(Have(pdf)) << "LibreOffice made no PDF of " << name << " R" << v;
      const std::string shown = Squeezed(Capture("pdftotext " + pdf + " -"));
      // Both sides are squeezed, so line breaks and spacing chosen by the page layout cannot hide
      // a text.
      for (const std::string& t : texts)
        EXPECT_NE(shown.find(Squeezed(t)), std::string::npos) << name << " R" << v << ": " << t << " in " << shown;
    }
  }
}

}  // namespace dxf_save_road
