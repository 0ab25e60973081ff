#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ModuleGlue.h"
#include "TestFiles.h"
#include "XmlOutput.h"
#include "vkkrn.h"

namespace {

void Fill(pugi::xml_document& doc, int items = 3) {
  pugi::xml_node root = doc.append_child("workbook");
  root.append_attribute("name") = "Q\xC3\xA4rtal";
  for (int i = 0; i < items; ++i) root.append_child("sheet").append_attribute("id") = i;
}

void ExpectSameDocument(const std::string& text, int items = 3) {
  pugi::xml_document back;
  ASSERT_TRUE(back.load_string(text.c_str())) << text;
  EXPECT_STREQ(back.child("workbook").attribute("name").value(), "Q\xC3\xA4rtal");
  int n = 0;
  for (pugi::xml_node s : back.child("workbook").children("sheet")) EXPECT_EQ(s.attribute("id").as_int(), n++);
  EXPECT_EQ(n, items);
}

}  // namespace

TEST(XmlMemory, AllocationsGoThroughTheKernel) {
  const int64_t before = V_GetMemoryBlockCount();
  {
    pugi::xml_document doc;
    Fill(doc, 2000);
    EXPECT_GT(V_GetMemoryBlockCount(), before);
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), before);
}

TEST(XmlMemory, MemoryLimitMakesParsingFailCleanly) {
  std::string big = "<r>";
  for (int i = 0; i < 20000; ++i) big += "<item a='1' b='2'>text</item>";
  big += "</r>";
  const int64_t limit = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 64 * 1024);
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_string(big.c_str());
  V_SetMemoryLimit(limit);
  EXPECT_EQ(result.status, pugi::status_out_of_memory);
}

TEST(XmlLocalBuffer, GrowthSteps) {
  xml_writer_local_buf writer;
  std::vector<char> chunk(10000, 'a');
  writer.write(chunk.data(), chunk.size());
  EXPECT_EQ(writer.capacity, 16384u);
  EXPECT_EQ(writer.used, 10000u);
  writer.write(chunk.data(), chunk.size());
  EXPECT_EQ(writer.capacity, 32768u);
  EXPECT_EQ(writer.used, 20000u);
  // A write larger than the doubled capacity takes the doubled capacity plus itself.
  std::vector<char> large(100000, 'b');
  writer.write(large.data(), large.size());
  EXPECT_EQ(writer.capacity, 65536u + 100000u);
  EXPECT_EQ(writer.buffer[20000], 'b');
  EXPECT_EQ(writer.buffer[9999], 'a');
}

TEST(XmlLocalBuffer, GrowsBy32MiBBeyond32MiB) {
  xml_writer_local_buf writer;
  const uint64_t mib = 1024 * 1024;
  writer.buffer = static_cast<uint8_t*>(V_LocalAlloc(48 * mib, 1, VK_SRC));
  ASSERT_NE(writer.buffer, nullptr);
  writer.capacity = 48 * mib;
  writer.used = 48 * mib;
  const char one = 'x';
  writer.write(&one, 1);
  EXPECT_EQ(writer.capacity, 80 * mib);
  EXPECT_EQ(writer.used, 48 * mib + 1);
  EXPECT_FALSE(writer.failed);
}

TEST(XmlLocalBuffer, FailedGrowthStopsAndKeepsTheBuffer) {
  xml_writer_local_buf writer;
  writer.write("abc", 3);
  const int64_t limit = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 16);
  std::vector<char> big(100000, 'z');
  writer.write(big.data(), big.size());
  V_SetMemoryLimit(limit);
  EXPECT_TRUE(writer.failed);
  EXPECT_EQ(writer.used, 3u);
  writer.write("d", 1);  // ignored after a failure
  EXPECT_EQ(writer.used, 3u);
  EXPECT_EQ(std::memcmp(writer.buffer, "abc", 3), 0);
}

TEST(XmlSave, LocalBufferAndMemoryRoundTrip) {
  pugi::xml_document doc;
  Fill(doc);
  uint8_t* local = nullptr;
  uint64_t localSize = 0;
  ASSERT_EQ(Xml_SaveToLocalBuffer(doc, &local, &localSize, "  ", pugi::format_default, pugi::encoding_utf8), 1);
  const std::string localText(reinterpret_cast<char*>(local), localSize);
  V_LocalFree(local, VK_SRC);
  ExpectSameDocument(localText);

  void* memory = nullptr;
  int64_t memorySize = 0;
  ASSERT_EQ(Xml_SaveToMemory(doc, &memory, &memorySize, "  ", pugi::format_default, pugi::encoding_utf8), 1);
  ASSERT_NE(memory, nullptr);
  const std::string memoryText(static_cast<char*>(memory), static_cast<size_t>(memorySize));
  V_GlobalFree(memory);
  EXPECT_EQ(memoryText, localText);

  EXPECT_EQ(Xml_SaveToMemory(doc, nullptr, &memorySize, "", 0, pugi::encoding_utf8), VK_ERR_NULL_POINTER);
  EXPECT_EQ(Xml_SaveToLocalBuffer(doc, &local, nullptr, "", 0, pugi::encoding_utf8), VK_ERR_NO_MEMORY);

  pugi::xml_document empty;
  local = reinterpret_cast<uint8_t*>(1);
  ASSERT_EQ(Xml_SaveToLocalBuffer(empty, &local, &localSize, "", pugi::format_raw | pugi::format_no_declaration,
                                  pugi::encoding_utf8),
            1);
  EXPECT_EQ(local, nullptr);
  EXPECT_EQ(localSize, 0u);
}

TEST(XmlSave, FilesOfEveryKind) {
  ScratchDir dir;
  pugi::xml_document doc;
  Fill(doc);
  pugi::xml_document small;
  small.append_child("s");
  for (int32_t kind : {kXmlFileStdio, kXmlFileRedirected, kXmlFileTemp}) {
    SCOPED_TRACE(kind);
    const std::string path = dir.File("doc" + std::to_string(kind) + ".xml");
    ASSERT_EQ(Xml_SaveToFileByKind(doc, path.c_str(), kind, "\t", pugi::format_default, pugi::encoding_utf8), 1);
    ExpectSameDocument(ToString(ReadBytes(path)));
    // A shorter document over the same file leaves no tail behind.
    ASSERT_EQ(Xml_SaveToFileByKind(small, path.c_str(), kind, "", pugi::format_raw, pugi::encoding_utf8), 1);
    pugi::xml_document back;
    EXPECT_TRUE(back.load_string(ToString(ReadBytes(path)).c_str()));
    EXPECT_TRUE(back.child("s"));
  }
  for (int32_t kind : {kXmlFileRedirected, kXmlFileTemp}) {
    const std::string fresh = dir.File("fresh" + std::to_string(kind) + ".xml");
    ASSERT_EQ(Xml_SaveToFileByKind(small, fresh.c_str(), kind, "", 0, pugi::encoding_utf8), 1);
    EXPECT_NE(std::filesystem::status(fresh).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
  }
  const std::string text = dir.File("text.xml");
  ASSERT_EQ(Xml_SaveToFileByKind(doc, text.c_str(), kXmlFileStdio, "  ",
                                 pugi::format_default | pugi::format_save_file_text, pugi::encoding_utf8),
            1);
  ExpectSameDocument(ToString(ReadBytes(text)));
  EXPECT_EQ(Xml_SaveToFileByKind(doc, dir.File("x").c_str(), 3, "", 0, pugi::encoding_utf8), 0);
  EXPECT_EQ(Xml_SaveToFileByKind(doc, dir.File("no/dir/x").c_str(), kXmlFileStdio, "", 0, pugi::encoding_utf8), 0);
  EXPECT_EQ(Xml_SaveToFileByKind(doc, dir.File("no/dir/x").c_str(), kXmlFileRedirected, "", 0, pugi::encoding_utf8),
            0);
  EXPECT_EQ(Xml_SaveToRedirectedHandle(doc, VK_INVALID_RHANDLE, "", 0, pugi::encoding_utf8), 0);
}

TEST(XmlSave, Utf16EncodingThroughMemory) {
  pugi::xml_document doc;
  Fill(doc);
  void* memory = nullptr;
  int64_t size = 0;
  ASSERT_EQ(Xml_SaveToMemory(doc, &memory, &size, "", pugi::format_default | pugi::format_write_bom,
                             pugi::encoding_utf16_le),
            1);
  pugi::xml_document back;
  EXPECT_TRUE(back.load_buffer(memory, static_cast<size_t>(size)));
  EXPECT_STREQ(back.child("workbook").attribute("name").value(), "Q\xC3\xA4rtal");
  V_GlobalFree(memory);
}

namespace {

// A redirect table whose writes come back short after `allowed` bytes.
struct ShortWrites {
  VK_REDIRECT_TABLE real;
  int64_t allowed;
  int closes;
};
ShortWrites* g_short = nullptr;

VKRHANDLE ShortOpen(const char* path, int flags, int mode, void*) {
  return g_short->real.pfnOpen(path, flags, mode, g_short->real.pOpenUser);
}
int64_t ShortWrite(VKRHANDLE h, const void* buffer, int64_t count, void*) {
  const int64_t n = count < g_short->allowed ? count : g_short->allowed;
  g_short->allowed -= n;
  return g_short->real.pfnWrite(h, buffer, n, g_short->real.pWriteUser);
}
int64_t ShortSeek(VKRHANDLE h, int64_t offset, int origin, void*) {
  return g_short->real.pfnSeek(h, offset, origin, g_short->real.pSeekUser);
}
int64_t ShortRead(VKRHANDLE h, void* buffer, int64_t count, void*) {
  return g_short->real.pfnRead(h, buffer, count, g_short->real.pReadUser);
}
int ShortClose(VKRHANDLE h, void*) {
  ++g_short->closes;
  return g_short->real.pfnClose(h, g_short->real.pCloseUser);
}

}  // namespace

TEST(XmlSave, ShortKernelWriteStopsTheSaveAndClosesTheHandle) {
  ScratchDir dir;
  ShortWrites state{};
  ASSERT_EQ(V_GetRedirectFunctions(&state.real, sizeof state.real, VK_REDIRECT_OSFILE, 0), 1);
  state.allowed = 10;
  g_short = &state;
  VK_REDIRECT_TABLE table{};
  table.uStructSize = sizeof table;
  table.pfnOpen = ShortOpen;
  table.pfnRead = ShortRead;
  table.pfnWrite = ShortWrite;
  table.pfnSeek = ShortSeek;
  table.pfnClose = ShortClose;
  ASSERT_EQ(V_SetRedirectFunctions(&table, 0, 0), 1);
  pugi::xml_document doc;
  Fill(doc, 200);
  const std::string path = dir.File("short.xml");
  const VKRHANDLE h = V_RedirectedOpenA(path.c_str(), 0x242, 256);
  const int saved = h == VK_INVALID_RHANDLE ? -1 : Xml_SaveToRedirectedHandle(doc, h, "", 0, pugi::encoding_utf8);
  const int byKind = Xml_SaveToFileByKind(doc, path.c_str(), kXmlFileRedirected, "", 0, pugi::encoding_utf8);
  V_SetRedirectFunctions(&table, 0, 0);  // restores the previous table
  g_short = nullptr;
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(byKind, 0);
  EXPECT_EQ(state.closes, 2);
  EXPECT_EQ(ReadBytes(path).size(), 0u);  // the second save truncated, then wrote nothing
}

TEST(XmlEmptyNodeSet, OneObjectOneCleanup) {
  RegisterCleanupFunction(77, nullptr, nullptr, nullptr);
  const int cleanups = V_GetCleanupCount();
  std::atomic<int> ready{0};
  const pugi::xpath_node_set* seen[2] = {};
  std::thread a([&] {
    ++ready;
    while (ready < 2) {
    }
    seen[0] = XmlEmptyNodeSet_Get(Module_Identifier());
  });
  std::thread b([&] {
    ++ready;
    while (ready < 2) {
    }
    seen[1] = XmlEmptyNodeSet_Get(Module_Identifier());
  });
  a.join();
  b.join();
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0]->size(), 0u);
  EXPECT_EQ(seen[0]->type(), pugi::xpath_node_set::type_unsorted);
  EXPECT_EQ(V_GetCleanupCount(), cleanups + 1);
  EXPECT_EQ(XmlEmptyNodeSet_Get(Module_Identifier()), seen[0]);
  // Kernel cleanup destroys it; the next request makes a new one.
  V_KernelCleanup();
  RegisterCleanupFunction(77, nullptr, nullptr, nullptr);
  const pugi::xpath_node_set* again = XmlEmptyNodeSet_Get(Module_Identifier());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->size(), 0u);
  V_KernelCleanup();
}

TEST(XmlInput, MalformedDocumentsFailCleanly) {
  const char* bad[] = {"<a><b></a>", "<a", "<a attr=noquote/>", "</a>", "<a><![CDATA[never closed</a>",
                       "<a><!-- open comment</a>"};
  const int64_t before = V_GetMemoryBlockCount();
  for (const char* text : bad) {
    pugi::xml_document doc;
    EXPECT_NE(doc.load_string(text).status, pugi::status_ok) << text;
  }
  // Deep nesting parses without recursion and frees everything.
  {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<d>";
    pugi::xml_document doc;
    EXPECT_NE(doc.load_string(deep.c_str()).status, pugi::status_ok);
  }
  EXPECT_EQ(V_GetMemoryBlockCount(), before);
}
