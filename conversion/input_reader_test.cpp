/*
 * Drives InputReader over in-memory files and a hand-made read function, mixing its ways of taking
 * bytes and checking that none is lost or repeated. The recorded read requests show how much was
 * asked for and that reading stops after the end, a failure or a stop.
 */
#include "conversion/input_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_support/memory_file_system.h"

namespace vx {
namespace {

std::string Bytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 13);
  return bytes;
}

TEST(InputReaderTest, HandsOutEveryByteOnceWhetherByByteOrByBlock) {
  MemoryFileSystem files;
  const std::string input = Bytes(9000);
  files.SetFile(u"in", input);
  // Each read gives 3000 of the 4096 bytes asked for, so a short read must not be taken for the
  // end.
  files.LimitReadSize(u"in", 3000);  // short reads must not lose or repeat bytes
  FileHandle file = files.Open(u"in", kReadShared);
  ASSERT_TRUE(file);
  InputReader reader(*file);

  std::string got;
  while (!reader.AtEnd()) {
    EXPECT_FALSE(reader.AtEnd()) << "asking twice consumes nothing";
    got += static_cast<char>(reader.NextByte());
    // After 100 single bytes the first block holds the 2900 left of the first read; two blocks of
    // 3000 follow.
    if (got.size() == 100) {
      // The rest of the buffer comes as one block, then whole reads.
      for (auto block = reader.NextBlock(); !block.empty(); block = reader.NextBlock()) {
        EXPECT_LE(block.size(), InputReader::kBufferSize);
        got.append(reinterpret_cast<const char*>(block.data()), block.size());
      }
    }
  }
  EXPECT_EQ(got, input);
  EXPECT_FALSE(reader.failed());
  EXPECT_TRUE(reader.AtEnd());

  // Each read asks for a whole buffer, and nothing is read after the end was seen.
  const std::vector<FileCall> reads = files.CallsOf(FileCallKind::Read);
  ASSERT_EQ(reads.size(), 4u);  // 3000 three times, then 0
  for (const FileCall& read : reads) EXPECT_EQ(read.requested, InputReader::kBufferSize);
}

TEST(InputReaderTest, EmptyFileEndsAtOnceAndAFailedReadEndsAndIsRemembered) {
  MemoryFileSystem files;
  files.SetFile(u"empty", "");
  FileHandle empty = files.Open(u"empty", kReadShared);
  InputReader emptyReader(*empty);
  EXPECT_TRUE(emptyReader.AtEnd());
  EXPECT_TRUE(emptyReader.NextBlock().empty());
  EXPECT_FALSE(emptyReader.failed());

  files.SetFile(u"bad", Bytes(6000));
  files.FailReadsAfter(u"bad", 4096);
  FileHandle bad = files.Open(u"bad", kReadShared);
  InputReader badReader(*bad);
  EXPECT_EQ(badReader.NextBlock().size(), 4096u);
  EXPECT_FALSE(badReader.failed());
  EXPECT_TRUE(badReader.AtEnd());
  EXPECT_TRUE(badReader.failed());
  EXPECT_TRUE(badReader.NextBlock().empty());
  // The good read and the failed one: calls after the failure do not try again.
  EXPECT_EQ(files.CallsOf(FileCallKind::Read, u"bad").size(), 2u);
}

TEST(InputReaderTest, AGivenBlockSizeAndAStopThatEndsTheReading) {
  const std::string input = Bytes(10);
  size_t reads = 0;
  InputReader reader(
      [&](std::span<uint8_t> buffer) -> std::optional<size_t> {
        ++reads;
        // This source never ends by itself, so only the stop can end the reading.
        const size_t count = std::min<size_t>(buffer.size(), 4);
        std::copy_n(input.begin(), count, buffer.begin());
        return count;
      },
      4);
  bool stop = false;
  // The reader keeps the address of stop, so the later change is seen without another call.
  reader.StopWhen(stop);
  EXPECT_EQ(reader.NextBlock().size(), 4u);
  stop = true;  // the output failed: nothing more is read
  EXPECT_TRUE(reader.NextBlock().empty());
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reads, 1u);
}

TEST(InputReaderTest, ReadsStraightIntoARoomAfterWhatTheBufferHolds) {
  MemoryFileSystem files;
  const std::string input = Bytes(20000);
  files.SetFile(u"in", input);
  files.FailReadsAfter(u"in", 15000);
  FileHandle file = files.Open(u"in", kReadShared);
  InputReader reader(*file);
  // NextByte fills the buffer itself here, leaving 4095 bytes that ReadInto must hand out before
  // it reads again.
  std::string got(1, static_cast<char>(reader.NextByte()));
  std::vector<uint8_t> room(6000);
  // The rest of the buffer first, then reads of the whole room, up to the failed read.
  for (std::optional<size_t> count; (count = reader.ReadInto(room)) != 0u;) {
    // A nullopt also differs from 0 and would enter the loop, so it is caught here before count is
    // used.
    ASSERT_TRUE(count.has_value());
    got.append(reinterpret_cast<const char*>(room.data()), *count);
  }
  // One byte, 4095 from the buffer and 10904 read straight into the room make up the 15000.
  EXPECT_EQ(got, input.substr(0, 15000));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.ReadInto(room), 0u);
  const std::vector<FileCall> reads = files.CallsOf(FileCallKind::Read);
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(reads[0].requested, InputReader::kBufferSize);
  EXPECT_EQ(reads[1].requested, room.size());
}

}  // namespace
}  // namespace vx
