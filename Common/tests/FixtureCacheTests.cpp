// The shared fixture cache and line server of the test folders: a folder is
// made once per stamp, a failed making is made again, and concurrent callers
// wait for one making.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "VkFixtureCache.h"
#include "VkLineServer.h"

namespace fixture_cache_tests_detail {

std::string ScratchName(const char* what) {
  return "vk-fixture-cache-test-" + std::string(what) + "-" + std::to_string(getpid());
}

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

void RemoveFolder(const std::string& dir) {
  vk_fixture_cache::RunShell("rm -rf '" + dir + "' '" + dir + ".lock'");
}

}  // namespace fixture_cache_tests_detail

namespace fctd = fixture_cache_tests_detail;

TEST(FixtureCache, MadeOncePerStampAndAgainAfterAFailure) {
  const std::string dir = vk_fixture_cache::KeyedFolder(fctd::ScratchName("once"), 1);
  int makings = 0;
  auto make = [&](bool good) {
    return [&makings, good](const std::string& to) {
      ++makings;
      fctd::WriteText(to + "/made.txt", "x");
      return good;
    };
  };
  EXPECT_FALSE(vk_fixture_cache::MakeOnce(dir, "a", make(false)));
  EXPECT_EQ(vk_fixture_cache::FileBytes(dir + "/.stamp"), "");
  EXPECT_TRUE(vk_fixture_cache::MakeOnce(dir, "a", make(true)));
  EXPECT_TRUE(vk_fixture_cache::MakeOnce(dir, "a", make(true)));
  EXPECT_EQ(makings, 2);
  EXPECT_EQ(vk_fixture_cache::FileBytes(dir + "/made.txt"), "x");
  // Another stamp empties the folder before making it again.
  fctd::WriteText(dir + "/left.txt", "y");
  EXPECT_TRUE(vk_fixture_cache::MakeOnce(dir, "b", make(true)));
  EXPECT_EQ(makings, 3);
  EXPECT_EQ(vk_fixture_cache::FileBytes(dir + "/left.txt"), "");
  EXPECT_FALSE(vk_fixture_cache::MakeOnceByCommand(dir, "c", "exit 3"));
  EXPECT_TRUE(vk_fixture_cache::MakeOnceByCommand(dir, "c", "echo z > '" + dir + "/z.txt'"));
  EXPECT_EQ(vk_fixture_cache::FileBytes(dir + "/z.txt"), "z\n");
  fctd::RemoveFolder(dir);
}

TEST(FixtureCache, CallersAtOnceWaitForOneMaking) {
  const std::string dir = vk_fixture_cache::KeyedFolder(fctd::ScratchName("threads"), 2);
  std::atomic<int> makings{0}, made{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      made += vk_fixture_cache::MakeOnce(dir, "s", [&](const std::string& to) {
        ++makings;
        usleep(100000);
        fctd::WriteText(to + "/f", "1");
        return true;
      });
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(makings.load(), 1);
  EXPECT_EQ(made.load(), 4);
  fctd::RemoveFolder(dir);
}

TEST(FixtureCache, ScriptStampFollowsTheScriptsOnly) {
  const std::string dir = vk_fixture_cache::TempRoot() + fctd::ScratchName("scripts");
  ASSERT_EQ(vk_fixture_cache::RunShell("mkdir -p '" + dir + "'"), 0);
  fctd::WriteText(dir + "/a.py", "print(1)\n");
  const uint64_t first = vk_fixture_cache::HashScripts(dir);
  fctd::WriteText(dir + "/notes.txt", "not a script");
  EXPECT_EQ(vk_fixture_cache::HashScripts(dir), first);
  fctd::WriteText(dir + "/a.py", "print(2)\n");
  const uint64_t edited = vk_fixture_cache::HashScripts(dir);
  EXPECT_NE(edited, first);
  fctd::WriteText(dir + "/b.py", "");
  EXPECT_NE(vk_fixture_cache::HashScripts(dir), edited);
  EXPECT_EQ(vk_fixture_cache::Hex(0x1f), "000000000000001f");
  fctd::RemoveFolder(dir);
}

TEST(FixtureCache, MakingANewKeyRemovesDayOldKeysOfTheSameName) {
  const std::string name = fctd::ScratchName("prune");
  const std::string old = vk_fixture_cache::KeyedFolder(name, 1), fresh = vk_fixture_cache::KeyedFolder(name, 2),
                    held = vk_fixture_cache::KeyedFolder(name, 3), other = vk_fixture_cache::KeyedFolder(name + "x", 4);
  for (const std::string& dir : {old, fresh, held, other}) {
    ASSERT_TRUE(vk_fixture_cache::MakeOnce(dir, "s", [](const std::string&) { return true; })) << dir;
  }
  // Two days old: old, held (locked by a user) and another name's folder.
  for (const std::string& dir : {old, held, other})
    ASSERT_EQ(vk_fixture_cache::RunShell("touch -d '2 days ago' '" + dir + "/.stamp'"), 0);
  {
    vk_fixture_cache::FolderLock user(held);
    ASSERT_TRUE(user.held());
    const std::string made = vk_fixture_cache::KeyedFolder(name, 5);
    EXPECT_TRUE(vk_fixture_cache::MakeOnce(made, "s", [](const std::string&) { return true; }));
    struct stat st;
    EXPECT_NE(stat(old.c_str(), &st), 0) << "a day-old key stays";
    EXPECT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(stat(held.c_str(), &st), 0);
    EXPECT_EQ(stat(other.c_str(), &st), 0);
    fctd::RemoveFolder(made);
  }
  for (const std::string& dir : {old, fresh, held, other}) fctd::RemoveFolder(dir);
}

// A folder made days ago and used now (its lock no longer held: the user
// reads it after MakeOnce returns) stays when a sibling key is made.
TEST(FixtureCache, AFolderInUseOutlivesThePruning) {
  const std::string name = fctd::ScratchName("inuse");
  const std::string used = vk_fixture_cache::KeyedFolder(name, 1), made = vk_fixture_cache::KeyedFolder(name, 2);
  auto fill = [](const std::string& to) {
    fctd::WriteText(to + "/page.txt", "p");
    return true;
  };
  ASSERT_TRUE(vk_fixture_cache::MakeOnce(used, "s", fill));
  ASSERT_EQ(vk_fixture_cache::RunShell("touch -d '2 days ago' '" + used + "/.stamp'"), 0);
  ASSERT_TRUE(vk_fixture_cache::MakeOnce(used, "s", fill));
  EXPECT_TRUE(vk_fixture_cache::MakeOnce(made, "s", fill));
  EXPECT_EQ(vk_fixture_cache::FileBytes(used + "/page.txt"), "p");
  for (const std::string& dir : {used, made}) fctd::RemoveFolder(dir);
}

// The pruner removes a folder's lock file under its lock; a caller that was
// waiting on the removed file then holds a lock that keeps no one out, and
// locks the file now at the path instead.
TEST(FixtureCache, ALockWonOnARemovedLockFileIsTakenAgain) {
  const std::string dir = vk_fixture_cache::KeyedFolder(fctd::ScratchName("relock"), 1);
  std::atomic<int> waited{0};  // 1: the waiter holds the lock, 2: it failed
  std::atomic<bool> release{false};
  std::thread waiter;
  {
    vk_fixture_cache::FolderLock first(dir);
    ASSERT_TRUE(first.held());
    waiter = std::thread([&] {
      vk_fixture_cache::FolderLock second(dir);
      waited = second.held() ? 1 : 2;
      while (!release) usleep(10000);
    });
    usleep(200000);  // the waiter blocks on the file about to be removed
    EXPECT_EQ(unlink((dir + ".lock").c_str()), 0);
  }
  while (waited == 0) usleep(10000);
  EXPECT_EQ(waited.load(), 1);
  const int fd = open((dir + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  EXPECT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "two holders of one folder's lock";
  close(fd);
  release = true;
  waiter.join();
  fctd::RemoveFolder(dir);
}

TEST(LineServer, AnswersManyQuestionsAndReportsItsEnd) {
  vk_test_support::LineServer echo("while read line; do echo \"got $line\"; echo \"@@end $line\"; done");
  ASSERT_TRUE(echo.running());
  std::string reply, tail;
  for (const char* question : {"one", "two"}) {
    ASSERT_TRUE(echo.Ask(question, "@@end ", &reply, &tail));
    EXPECT_EQ(reply, std::string("got ") + question + "\n");
    EXPECT_EQ(tail, question);
  }
  // A program that ends without its marker: false, whatever it said.
  vk_test_support::LineServer gone("read line; echo partial; exit 0");
  EXPECT_FALSE(gone.Ask("x", "@@end ", &reply, &tail));
  EXPECT_EQ(reply, "partial\n");
  EXPECT_FALSE(gone.Ask("y", "@@end ", &reply, &tail));
}
