/*
 * Runs ConvertOne against an in-memory file system and console, which inject failures and record
 * calls, and compares the result with the text TextOf gives for the same bytes or with a literal.
 * Tests set up the files first, inject a fault if they need one, convert, and then look at the
 * content, the messages and what is left behind. Two ways out are covered: a regular file,
 * replaced through a temporary one, and standard output or a device, written in place. The later
 * tests add a header, a footer and a slice of the input through TextAround.
 */
#include "cli/vxt_convert.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "test_support/vxt_fixture.h"

namespace vx {
namespace {

// Sixteen values a line, a comma after the last.
ConversionOptions ArrayOptions() {
  ConversionOptions options = HexOptions(16);
  options.arrayMode = true;
  return options;
}

// Whether ConvertOne converted.
bool Converts(VxtSystem& system, const Text& input, const Text& output,
              const ConversionOptions& options, const TextAround& around) {
  return ConvertOne(system, input, output, options, around) == ConvertResult::Converted;
}

struct Fixture : VxtFixture {
  // Folds Failed and OutputClosed into false, so a test that must tell them apart calls ConvertOne
  // itself.
  bool Convert(const Text& input, const Text& output,
               const ConversionOptions& options = ArrayOptions()) {
    return ConvertOne(system, input, output, options) == ConvertResult::Converted;
  }
};

TEST(ConvertOneTest, StreamsAFileIntoItsOutputInBlocksOfBoundedSize) {
  Fixture f;
  // Several blocks, the last one short.
  const std::string input = Pattern(3 * kVxtBlockSize + 5);
  f.files.SetFile(u"/d/in.bin", input);

  ASSERT_TRUE(f.Convert(u"/d/in.bin", u"/d/in.inc"));
  EXPECT_EQ(f.files.Content(u"/d/in.inc"), TextOf(input, ArrayOptions()));
  // The list names both files and nothing else, so a temporary file left behind would show up
  // here.
  EXPECT_EQ(f.files.FilePaths(), (std::vector<Text>{u"/d/in.bin", u"/d/in.inc"}));
  EXPECT_TRUE(f.console.errors.empty());
  EXPECT_EQ(f.files.OpenHandleCount(), 0u);
  // Constant memory: no read asks for more than a block, no write hands over more than one.
  for (const FileCall& call : f.files.CallsOf(FileCallKind::Read)) {
    EXPECT_LE(call.requested, kVxtBlockSize);
  }
  const std::vector<FileCall> writes = f.files.CallsOf(FileCallKind::Write);
  // The size check below would pass on an empty list. More than three writes prove that it has
  // something to check and that the text went out in pieces.
  EXPECT_GT(writes.size(), 3u);
  for (const FileCall& call : writes) EXPECT_LE(call.requested, kVxtChunkSize);
}

TEST(ConvertOneTest, AnInputThatIsItsOwnOutputIsReadWholeBeforeItIsReplaced) {
  Fixture f;
  // Longer than one block, so input is still to be read after the first block is converted. An
  // output cut or replaced too early would lose the last 100 bytes.
  const std::string old = Pattern(kVxtBlockSize + 100);
  f.files.SetFile(u"/d/x.inc", old);
  ASSERT_TRUE(f.Convert(u"/d/x.inc", u"/d/x.inc"));
  EXPECT_EQ(f.files.Content(u"/d/x.inc"), TextOf(old, ArrayOptions()));
  EXPECT_EQ(f.files.FilePaths(), std::vector<Text>{u"/d/x.inc"});
}

TEST(ConvertOneTest, AnEmptyInputGivesAnEmptyOutputFile) {
  Fixture f;
  f.files.SetFile(u"/d/empty.bin", "");
  // The old text shows that an empty result still replaces the output rather than leaving it
  // alone.
  f.files.SetFile(u"/d/empty.inc", "old text");
  ASSERT_TRUE(f.Convert(u"/d/empty.bin", u"/d/empty.inc"));
  EXPECT_EQ(f.files.Content(u"/d/empty.inc"), "");
}

TEST(ConvertOneTest, AFailedRunLeavesTheExistingOutputAsItWasAndNoTemporaryFile) {
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> inject;
    const char16_t* message;
  };
  // Each row breaks one stage of the run, from opening the input to putting the output in place,
  // and gives the single line expected for it. Failures on the temporary file are reported under
  // the name of the output the user asked for.
  const Case cases[] = {
      {"input missing", [](MemoryFileSystem& fs) { fs.FailNextOpen(u"/d/in.bin"); },
       u"vxt: cannot read: /d/in.bin: No such file or directory"},
      {"read fails part-way",
       [](MemoryFileSystem& fs) { fs.FailReadsAfter(u"/d/in.bin", kVxtBlockSize + 3); },
       u"vxt: cannot read: /d/in.bin: Input/output error"},
      {"write fails (disk full)",
       [](MemoryFileSystem& fs) { fs.FailWritesAfter(MemoryFileSystem::kAnyFile, 1000); },
       u"vxt: cannot write: /d/in.inc: No space left on device"},
      {"close fails", [](MemoryFileSystem& fs) { fs.FailClose(MemoryFileSystem::kAnyFile); },
       u"vxt: cannot write: /d/in.inc: No space left on device"},
      {"replacing fails", [](MemoryFileSystem& fs) { fs.FailReplace(); },
       u"vxt: cannot write: /d/in.inc: Permission denied"},
      {"output read-only", [](MemoryFileSystem& fs) { fs.SetReadOnly(u"/d/in.inc"); },
       u"vxt: cannot write: /d/in.inc: Permission denied"},
      {"no temporary file, output held open elsewhere",
       [](MemoryFileSystem& fs) {
         // Two faults are needed here. Without a temporary file the run falls back to writing the
         // output in place, and the handle held elsewhere then makes that fail too.
         fs.FailCreateTemporary();
         fs.HoldElsewhere(u"/d/in.inc", FileAccess::Read, true, false);
       },
       u"vxt: cannot write: /d/in.inc: Device or resource busy"},
      {"flush fails", [](MemoryFileSystem& fs) { fs.FailFlush(MemoryFileSystem::kAnyFile); },
       u"vxt: cannot write: /d/in.inc: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    // Two blocks, so the read that fails after kVxtBlockSize + 3 bytes does so in the second
    // block, when the first has already been delivered.
    f.files.SetFile(u"/d/in.bin", Pattern(2 * kVxtBlockSize));
    f.files.SetFile(u"/d/in.inc", "precious");
    c.inject(f.files);

    // Flushing is asked for in every row because the last one makes the flush fail, and a run that
    // does not flush would never meet that fault.
    EXPECT_EQ(ConvertOne(f.system, u"/d/in.bin", u"/d/in.inc", ArrayOptions(), {}, {.flush = true}),
              ConvertResult::Failed);
    // Compares the whole list, so a failure reported twice, once where it happened and again on
    // the way out, fails the test.
    EXPECT_EQ(f.console.errors, std::vector<Text>{c.message});
    EXPECT_EQ(f.files.Content(u"/d/in.inc"), "precious");
    EXPECT_EQ(f.files.FilePaths(), (std::vector<Text>{u"/d/in.bin", u"/d/in.inc"}));
    EXPECT_EQ(f.files.OpenHandleCount(), 0u);
  }
}

TEST(ConvertOneTest, AnOutputThatIsAFolderIsNotWritten) {
  Fixture f;
  f.files.SetFile(u"/d/in.bin", "abc");
  f.files.AddFolder(u"/d/out");
  EXPECT_FALSE(f.Convert(u"/d/in.bin", u"/d/out"));
  EXPECT_EQ(f.console.errors, std::vector<Text>{u"vxt: cannot write: /d/out: Is a directory"});
  // Folders are not listed among the file paths, so the input alone means that no temporary file
  // stayed behind.
  EXPECT_EQ(f.files.FilePaths(), std::vector<Text>{u"/d/in.bin"});
}

TEST(ConvertOneTest, ADeviceIsWrittenInPlaceNeverReplaced) {
  Fixture f;
  f.files.SetFile(u"/d/in.bin", "abc");
  f.files.SetFile(u"/dev/sink", "");
  f.files.SetDevice(u"/dev/sink");
  ASSERT_TRUE(f.Convert(u"/d/in.bin", u"/dev/sink"));
  EXPECT_EQ(f.files.Content(u"/dev/sink"), TextOf("abc", ArrayOptions()));
  // Replacing a device by name would put a regular file where the device was, so neither step of
  // that route may be taken.
  EXPECT_TRUE(f.files.CallsOf(FileCallKind::CreateTemporary).empty());
  EXPECT_TRUE(f.files.CallsOf(FileCallKind::Replace).empty());
}

TEST(ConvertOneTest, StandardInputGoesToStandardOutput) {
  Fixture f;
  f.console.input = Pattern(2 * kVxtBlockSize + 1);
  ASSERT_TRUE(f.Convert(u"-", u"-"));
  EXPECT_EQ(f.console.output, TextOf(f.console.input, ArrayOptions()));
  // With "-" on both sides the file system must not be touched at all, not even to ask about a
  // file named "-".
  EXPECT_TRUE(f.files.Calls().empty());
}

TEST(ConvertOneTest, StandardInputCanGoToAFileAndAFileToStandardOutput) {
  Fixture f;
  f.files.AddFolder(u"/d");
  f.console.input = "\x01\x02";
  ASSERT_TRUE(f.Convert(u"-", u"/d/out.inc"));
  EXPECT_EQ(f.files.Content(u"/d/out.inc"), TextOf("\x01\x02", ArrayOptions()));

  f.files.SetFile(u"/d/in.bin", "\xFF");
  ASSERT_TRUE(f.Convert(u"/d/in.bin", u"-"));
  // Output from the first run would stand before this text, so the comparison also shows that the
  // run into a file wrote nothing to standard output.
  EXPECT_EQ(f.console.output, TextOf("\xFF", ArrayOptions()));
}

TEST(ConvertOneTest, StandardStreamFailuresAreReported) {
  Fixture f;
  // Five blocks are far more than the run may read once its first write has failed, which the
  // bound on reads below relies on.
  f.console.input = Pattern(5 * kVxtBlockSize);
  f.console.failWrites = true;
  EXPECT_FALSE(f.Convert(u"-", u"-"));
  EXPECT_EQ(f.console.errors,
            std::vector<Text>{u"vxt: cannot write: standard output: No space left on device"});
  // Once the output is gone, the rest of the input is not read.
  EXPECT_LT(f.console.reads, 3u);

  Fixture g;
  g.console.input = Pattern(100);
  g.console.failReadsAt = 10;
  EXPECT_FALSE(g.Convert(u"-", u"-"));
  EXPECT_EQ(g.console.errors,
            std::vector<Text>{u"vxt: cannot read: standard input: Input/output error"});

  // A reader that went away is no failure to report.
  Fixture h;
  h.console.input = Pattern(100);
  h.console.failWrites = true;
  h.console.writeError = FileErrorKind::BrokenPipe;
  // Calls ConvertOne directly because Convert would return false for a plain failure as well.
  EXPECT_EQ(ConvertOne(h.system, u"-", u"-", ArrayOptions()), ConvertResult::OutputClosed);
  EXPECT_TRUE(h.console.errors.empty());
}

TEST(ConvertOneTest, TheOutputIsFlushedOnlyWhenAsked) {
  for (const bool flush : {false, true}) {
    SCOPED_TRACE(flush);
    Fixture f;
    f.files.SetFile(u"/d/in.bin", "abc");
    ASSERT_EQ(
        ConvertOne(f.system, u"/d/in.bin", u"/d/in.inc", ArrayOptions(), {}, {.flush = flush}),
        ConvertResult::Converted);
    // The default run must not flush at all, and a run that asks for it flushes once, not once per
    // block.
    EXPECT_EQ(f.files.CallsOf(FileCallKind::Flush).size(), flush ? 1u : 0u);
  }
}

TEST(ConvertOneTest, WithoutATemporaryFileTheOutputIsWrittenInPlaceUnlessItIsTheInput) {
  Fixture f;
  f.files.SetFile(u"/d/in.bin", "abc");
  f.files.SetFile(u"/d/in.inc", "old");
  // Stays in force for both conversions below. The first may fall back to writing in place, since
  // its input is another file; the second may not.
  f.files.FailCreateTemporary();
  ASSERT_TRUE(f.Convert(u"/d/in.bin", u"/d/in.inc"));
  EXPECT_EQ(f.files.Content(u"/d/in.inc"), TextOf("abc", ArrayOptions()));

  // Written in place, an input that is its own output would be cut before it was read.
  ASSERT_FALSE(f.Convert(u"/d/in.inc", u"/d/in.inc"));
  EXPECT_EQ(f.console.errors,
            std::vector<Text>{u"vxt: cannot write: /d/in.inc: Permission denied"});
  EXPECT_EQ(f.files.Content(u"/d/in.inc"), TextOf("abc", ArrayOptions()));
}

TEST(ConvertOneTest, AnOutputWrittenInPlaceThatIsTheInputIsRefused) {
  Fixture f;
  f.files.SetFile(u"/d/g.bin", "abc");
  // Makes standard output the very file being read, as a shell redirect that appends to the input
  // does. The names differ, "-" against a path, so only the identity can reveal it.
  f.console.outputIdentity = f.files.IdentityOf(u"/d/g.bin");
  EXPECT_FALSE(f.Convert(u"/d/g.bin", u"-"));
  EXPECT_EQ(f.console.output, "");
  EXPECT_EQ(f.console.errors, std::vector<Text>{u"vxt: /d/g.bin: input file is output file"});
  EXPECT_EQ(f.files.Content(u"/d/g.bin"), "abc");
}

// Decimal values on short lines keep the expected texts readable as literals: "abc" is 97,98,99.
// Array mode stays at its default, so no comma follows the last value.
ConversionOptions DecimalOptions(int32_t perLine) {
  ConversionOptions options;
  options.numberBase = NumberBase::Decimal;
  options.bytesPerLine = perLine;
  return options;
}

TEST(ConvertOneTest, HeaderAndFooterFrameTheValuesTheFooterOnALineOfItsOwn) {
  struct Case {
    const char* name;
    std::string input;
    int32_t perLine;
    LineEnd lineEnd;
    // Holds the header, the footer, the name and the slice, in that order. The empty slice takes
    // the whole input.
    TextAround around;
    std::string text;
  };
  // In the first row ${size} is 3 and ${last} the last index, 2. The value 99 ends an incomplete
  // line, so a line end is put before the footer; a full last line gets just one as well. Line
  // ends inside the header and footer follow the lineEnd option: "H\r\n" under Lf gives "H\n". A
  // header lacking its own line end is joined to the first value, but on empty input it is parted
  // from the footer.
  const Case cases[] = {
      {"incomplete last line",
       "abc",
       2,
       LineEnd::CrLf,
       {u"H ${name} ${size}\n", u"F ${last}", u"n", {}},
       "H n 3\r\n97,98\r\n99\r\nF 2"},
      {"complete last line",
       "abc",
       3,
       LineEnd::CrLf,
       {u"H\n", u"F\n", u"n", {}},
       "H\r\n97,98,99\r\nF\r\n"},
      {"header joined to the first line",
       "ab",
       1,
       LineEnd::Lf,
       {u"${name} ", u"${name}_len", u"t", {}},
       "t 97\n98\nt_len"},
      {"empty input", "", 2, LineEnd::CrLf, {u"H", u"F", u"n", {}}, "H\r\nF"},
      {"empty input, header with its line end",
       "",
       2,
       LineEnd::Lf,
       {u"H\r\n", u"F", u"n", {}},
       "H\nF"},
      {"no footer adds no line end", "abc", 2, LineEnd::CrLf, {u"", u"", u"n", {}}, "97,98\r\n99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.files.SetFile(u"/d/in.bin", c.input);
    ConversionOptions options = DecimalOptions(c.perLine);
    options.lineEnd = c.lineEnd;
    ASSERT_TRUE(Converts(f.system, u"/d/in.bin", u"-", options, c.around));
    EXPECT_EQ(f.console.output, c.text);
  }
}

TEST(ConvertOneTest, OnlyTheSliceIsConvertedAndItsSizeFillsTheHeader) {
  struct Case {
    // A negative offset counts from the end: -2 in six bytes starts at byte 4.
    int64_t offset;
    // With no length the slice runs to the end of the input.
    std::optional<uint64_t> length;
    std::string text;  // empty: refused, nothing written
  };
  // In "abcdef", offset 2 and length 3 give bytes 2 to 4, which are 99,100,101. Offset 6 is the
  // end itself and valid, giving an empty slice. Offset 4 with length 3 would need byte 6, and
  // offset 7 lies past the end even for length 0, so both are refused.
  const Case cases[] = {
      {2, 3, "3:99,100,101"},
      {0, std::nullopt, "6:97,98,99,100,101,102"},
      {-2, std::nullopt, "2:101,102"},
      {-2, 1, "1:101"},
      {6, std::nullopt, "0:"},
      {1, 0, "0:"},
      {6, 0, "0:"},
      // Outside the input: never a silently shorter text.
      {-100, 1, ""},
      {1000, 5, ""},
      {7, std::nullopt, ""},
      {4, 3, ""},
      {7, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Fixture f;
    f.files.SetFile(u"/d/in.bin", "abcdef");
    const TextAround around{u"${size}:", u"", u"n", {c.offset, c.length}};
    // An empty text can stand for refusal because even an empty slice still writes its header,
    // "0:".
    EXPECT_EQ(Converts(f.system, u"/d/in.bin", u"-", DecimalOptions(10), around), !c.text.empty());
    EXPECT_EQ(f.console.output, c.text);

    // Standard input skips by reading, and is held whole for a header that needs its size or
    // for a slice of a given length; without either it is streamed.
    if (c.offset < 0) continue;
    // Tries standard input with the size header and again without one, as the second form can be
    // streamed when no length is given.
    for (const TextAround& held : {around, TextAround{u"", u"", u"n", {c.offset, c.length}}}) {
      Fixture g;
      g.console.input = "abcdef";
      EXPECT_EQ(Converts(g.system, u"-", u"-", DecimalOptions(10), held), !c.text.empty());
      // Without the header the expected text is what follows the colon, so "3:99,100,101" becomes
      // "99,100,101". Refused rows expect nothing in either form.
      EXPECT_EQ(g.console.output, held.header.empty() && !c.text.empty()
                                      ? c.text.substr(c.text.find(':') + 1)
                                      : c.text);
    }
  }
}

TEST(ConvertOneTest, AFileMovesStraightToTheSliceAndADeviceSkipsByReading) {
  // The ten extra bytes leave kVxtBlockSize + 5 after the offset, so a file that moves there can
  // still deliver one full block.
  const std::string input = Pattern(3 * kVxtBlockSize + 10);
  const uint64_t offset = 2 * kVxtBlockSize + 5;
  const TextAround around{u"", u"", u"n", {static_cast<int64_t>(offset), 3}};
  const std::string expected = TextOf(input.substr(offset, 3), ArrayOptions());
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "device" : "file");
    Fixture f;
    f.files.SetFile(u"/d/in.bin", input);
    if (device) f.files.SetDevice(u"/d/in.bin");
    ASSERT_TRUE(Converts(f.system, u"/d/in.bin", u"-", ArrayOptions(), around));
    EXPECT_EQ(f.console.output, expected);
    size_t delivered = 0;
    for (const FileCall& call : f.files.CallsOf(FileCallKind::Read)) delivered += call.done;
    // The slice starts 5 bytes into the third block. The device therefore delivers three whole
    // blocks, as 2 * kVxtBlockSize + 5 + kVxtBlockSize - 5 shows, while the file delivers just the
    // one block read from the offset on.
    EXPECT_EQ(delivered, device ? offset + kVxtBlockSize - 5 : kVxtBlockSize);
  }
}

TEST(ConvertOneTest, AFileThatDeliversLessThanItsSizeFailsAndLeavesTheOutputAlone) {
  Fixture f;
  f.files.SetFile(u"/d/in.bin", Pattern(100));
  f.files.SetFile(u"/d/in.inc", "precious");
  // The file still claims 100 bytes but its reads end after 40, so a header already filled in with
  // "[100]" would be wrong.
  f.files.EndReadsAfter(u"/d/in.bin", 40);
  const TextAround sized{u"[${size}]\n", u"", u"n", {}};
  EXPECT_FALSE(Converts(f.system, u"/d/in.bin", u"/d/in.inc", ArrayOptions(), sized));
  EXPECT_EQ(f.console.errors,
            std::vector<Text>{u"vxt: cannot read: /d/in.bin: it ended before its size"});
  EXPECT_EQ(f.files.Content(u"/d/in.inc"), "precious");

  // Without a size in the header, the bytes there are are converted, as before.
  EXPECT_TRUE(
      Converts(f.system, u"/d/in.bin", u"/d/in.inc", ArrayOptions(), {u"x\n", u"", u"n", {}}));
  EXPECT_EQ(f.files.Content(u"/d/in.inc"), "x\r\n" + TextOf(Pattern(40), ArrayOptions()));
}

TEST(ConvertOneTest, ANegativeOffsetIntoAnInputOfUnknownSizeFails) {
  Fixture f;
  f.files.SetFile(u"/d/in.bin", "abc");
  // An offset of -1 can only be turned into a position once the size is known, so the run must
  // give up rather than guess a start.
  f.files.FailSize(u"/d/in.bin");
  const TextAround around{u"", u"", u"n", {-1, std::nullopt}};
  EXPECT_FALSE(Converts(f.system, u"/d/in.bin", u"-", DecimalOptions(10), around));
  EXPECT_EQ(
      f.console.errors,
      std::vector<Text>{
          u"vxt: cannot read: /d/in.bin: its size, which the offset counts from, is unknown"});
  EXPECT_EQ(f.console.output, "");
}

}  // namespace
}  // namespace vx
