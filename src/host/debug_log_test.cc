/*
 * Tests for DebugLog, each run with a fresh temporary folder set as the log folder by the fixture.
 * Each test writes through DebugLog and reads the file back with ReadLogLines or ReadWhole. The
 * cases cover creating the file on the first line, printf formatting, the platform's line ends,
 * growth that only appends, dropping a message while another writer holds the file, two threads
 * writing at once, and turning the log over at kDebugLogLimit, including by several threads at
 * once. WriteLogOfSize fills the log to an exact size, so the limit cases need no millions of
 * DebugLog calls.
 */
#include "host/debug_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/docx_fixture.h"
#include "support/host_test_support.h"

using host_test::ReadLogLines;
using host_test::ReadWhole;

namespace {

class DebugLogTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Members are built in declaration order, so dir exists before logFolder takes its path;
  // swapping the two members would hand ScopedLogFolder an unbuilt folder.
  host_test::ScopedLogFolder logFolder{dir.path()};
};

TEST_F(DebugLogTest, CreatesTheFileAndAppendsFormattedLines) {
  const std::string path = DebugLogPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(std::filesystem::path(path).filename().string(), "wdx_debug.log");
  // DebugLogPath only builds the name; the file appears with the first DebugLog call.
  EXPECT_FALSE(FileExists(path));

  DebugLog("ContentGetSupportedFieldFlags called: fieldIndex=%d\n", 7);
  DebugLog("ResolveWinCmdIniPath: keeping '%s'\n", "C:\\x\\wincmd.ini");
  // "%%" in the format gives a single "%", so the line reads "5%".
  DebugLog("plain %s and %d%%\n", "text", 5);

  EXPECT_EQ(ReadLogLines(),
            (std::vector<std::string>{"ContentGetSupportedFieldFlags called: fieldIndex=7",
                                      "ResolveWinCmdIniPath: keeping 'C:\\x\\wincmd.ini'", "plain text and 5%"}));
}

TEST_F(DebugLogTest, StoresLineEndsInTheSystemsTextForm) {
  DebugLog("one\ntwo\n");
#if defined(_WIN32)
  EXPECT_EQ(ReadWhole(DebugLogPath()), "one\r\ntwo\r\n");
#else
  EXPECT_EQ(ReadWhole(DebugLogPath()), "one\ntwo\n");
#endif
}

TEST_F(DebugLogTest, NeverOverwritesEarlierContent) {
  DebugLog("first\n");
  const std::string before = ReadWhole(DebugLogPath());
  DebugLog("second\n");
  const std::string after = ReadWhole(DebugLogPath());
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.substr(0, before.size()), before);
}

TEST_F(DebugLogTest, DropsTheMessageWhileTheFileIsHeldByAnotherWriter) {
  DebugLog("before\n");
  // A handle opened directly here plays the writer of another process: DebugLog drops its line
  // rather than wait, and logging resumes once the handle is closed.
  FILE* held = OpenLogForAppending(DebugLogPath());
  ASSERT_NE(held, nullptr);
  DebugLog("dropped\n");
  CloseFile(held);
  DebugLog("after\n");
  EXPECT_EQ(ReadLogLines(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(DebugLogTest, KeepsEveryLineOfThreadsWritingAtOnce) {
  // Host threads of one process log side by side; none may lose its line
  // to the other's hold of the file.
  constexpr int kLines = 200;
  // Each thread writes 200 numbered lines; the two interleave in no fixed order.
  auto write = [](char who) {
    for (int i = 0; i < kLines; ++i) DebugLog("thread %c line %d\n", who, i);
  };
  std::thread first(write, 'a');
  std::thread second(write, 'b');
  first.join();
  second.join();
  std::vector<std::string> lines = ReadLogLines();
  // The exact count of 400 shows that no line was lost or written twice; sorting then lets
  // binary_search check each expected line whatever the interleaving.
  ASSERT_EQ(lines.size(), 2u * kLines);
  std::sort(lines.begin(), lines.end());
  for (char who : {'a', 'b'}) {
    for (int i = 0; i < kLines; ++i) {
      const std::string line = std::string("thread ") + who + " line " + std::to_string(i);
      EXPECT_TRUE(std::binary_search(lines.begin(), lines.end(), line)) << line;
    }
  }
}

// A file of `size` bytes standing in for a long-running host's log.
void WriteLogOfSize(const std::string& path, long long size) {
  FILE* file = nullptr;
  std::error_code ec;
  // Any earlier file is removed first, because the exclusive create is required to report
  // kCreated.
  std::filesystem::remove(host_test::FsPath(path), ec);
  ASSERT_EQ(CreateFileExclusively(path, 0600, &file), CreateResult::kCreated);
  const std::string chunk(64 * 1024, 'x');
  long long left = size;
  while (left > 0) {
    // Writes go in 64 KiB chunks, with a shorter last one: kDebugLogLimit + 1 = 4194305 bytes
    // takes 64 full chunks and then one of a single byte.
    size_t n = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(chunk.size())));
    ASSERT_TRUE(WriteFileBytes(file, chunk.data(), n));
    left -= static_cast<long long>(n);
  }
  ASSERT_TRUE(CloseFile(file));
}

TEST_F(DebugLogTest, MovesAFullLogAsideReplacingTheOlderGeneration) {
  const std::string path = DebugLogPath();
  const std::string old = path + ".old";
  // The older generation starts with one short line, so its size afterwards shows whether it was
  // replaced or appended to.
  ASSERT_TRUE(WriteFileBytes(old, std::string("older generation\n")));
  WriteLogOfSize(path, kDebugLogLimit + 1);

  DebugLog("fresh\n");

  EXPECT_EQ(ReadLogLines(), (std::vector<std::string>{"fresh"}));
  FileStatus status;
  ASSERT_TRUE(GetFileStatus(old, &status));
  // A .old of exactly kDebugLogLimit + 1 bytes means the full log replaced the earlier .old whole,
  // and the new log holds only the line that came after.
  EXPECT_EQ(status.size, static_cast<uint64_t>(kDebugLogLimit + 1));
}

// Threads that find the log full at once turn it over once: the older
// generation is the full log, and the new one holds every thread's line.
TEST_F(DebugLogTest, ThreadsMeetingAFullLogTurnItOverOnce) {
  const std::string path = DebugLogPath();
  WriteLogOfSize(path, kDebugLogLimit + 1);
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  // Each of the four threads writes one line into a log that is already past the limit.
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([t] { DebugLog("thread %d\n", t); });
  for (std::thread& thread : threads) thread.join();

  std::vector<std::string> lines = ReadLogLines();
  std::sort(lines.begin(), lines.end());
  // If a second thread had turned the log over again, the log holding the first thread's line
  // would have become .old; then a line would be missing here and .old would be tiny.
  EXPECT_EQ(lines, (std::vector<std::string>{"thread 0", "thread 1", "thread 2", "thread 3"}));
  FileStatus status;
  ASSERT_TRUE(GetFileStatus(path + ".old", &status));
  EXPECT_EQ(status.size, static_cast<uint64_t>(kDebugLogLimit + 1));
}

#if defined(_WIN32)
// The bytes that one "end\n" message leaves in the file on each platform.
const char kEndLine[] = "end\r\n";
#else
const char kEndLine[] = "end\n";
#endif

// A log of exactly kDebugLogLimit bytes still takes the new line and grows past the limit without
// turning over; the tests above use kDebugLogLimit + 1 to trigger the move.
TEST_F(DebugLogTest, KeepsALogThatHasNotGrownPastTheLimit) {
  const std::string path = DebugLogPath();
  WriteLogOfSize(path, kDebugLogLimit);

  DebugLog("end\n");

  EXPECT_FALSE(FileExists(path + ".old"));
  FileStatus status;
  ASSERT_TRUE(GetFileStatus(path, &status));
  EXPECT_GT(status.size, static_cast<uint64_t>(kDebugLogLimit));
  const std::string text = ReadWhole(path);
  // Every byte before offset kDebugLogLimit is an 'x' from the filler, so the new line sits right
  // at the old end of the file.
  EXPECT_EQ(text.find_first_not_of('x'), static_cast<size_t>(kDebugLogLimit));
  EXPECT_EQ(text.substr(kDebugLogLimit), kEndLine);
}

}  // namespace
