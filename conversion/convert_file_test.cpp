/*
 * Runs ConvertFile against an in-memory file system, a headless environment and a view that
 * records what it is shown, then compares the shown text, the stored bytes and the recorded file
 * calls. The wanted text mostly comes from the engine itself through Expected, so these tests
 * check the run around the engine: the order of steps, where the output lands and what a failure
 * leaves behind. A few short outputs are written out by hand. The fixture's Run uses the default
 * length limit; tests that need another limit or a fresh file system call ConvertFile directly.
 */
#include "conversion/convert_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/input_reader.h"
#include "core/include_text.h"
#include "core/utf8.h"
#include "platform/headless/headless_environment.h"
#include "test_support/memory_file_system.h"
#include "test_support/recording_view.h"

namespace vx {
namespace {

bool SameMode(const FileOpenMode& a, const FileOpenMode& b) {
  return a.access == b.access && a.share == b.share && a.disposition == b.disposition &&
         a.attributes == b.attributes;
}

// The step 7 is odd, so any 256 bytes in a row hold each byte value once: 3, 10, 17 and so on,
// wrapping from 255 to 6.
std::string Bytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

// Compares long byte strings without printing them whole.
::testing::AssertionResult SameBytes(const std::optional<std::string>& actual,
                                     const std::string& expected) {
  // A missing file is told apart from an empty one, which arrives as an empty string and is
  // compared.
  if (!actual.has_value()) return ::testing::AssertionFailure() << "no such file";
  if (*actual == expected) return ::testing::AssertionSuccess();
  // When one string is the start of the other, the search stops at the shorter length; substr at
  // exactly that position gives an empty string and does not throw.
  size_t at = 0;
  while (at < actual->size() && at < expected.size() && (*actual)[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << "sizes " << actual->size() << " and " << expected.size() << ", first difference at "
         << at << ": \"" << actual->substr(at, 40) << "\" instead of \"" << expected.substr(at, 40)
         << "\"";
}

// The engine's text for the same bytes and options: what every run must show and write.
Text Expected(const std::string& bytes, const ConversionOptions& options) {
  // The span only views the caller's bytes, so they must live until BuildIncludeText returns.
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  return BuildIncludeText(std::span<const uint8_t>(data, bytes.size()), options);
}

// Index 1 picks the second of the templates parted by '|', so the byte FF comes out as 0FFh. The
// prefix makes the UTF-8 length differ from the UTF-16 length: its first accented letter is one
// unit but two bytes, its surrogate pair two units but four bytes.
ConversionOptions HexOptions(bool autosave) {
  ConversionOptions options;
  options.bytesPerLine = 16;
  options.numberBase = NumberBase::Hexadecimal;
  options.hexTemplates = u"$%s|0%sh";
  options.hexFormatIndex = 1;
  options.dataPrefix = u"d\u00e9b \U0001F600 ";  // non-ASCII, a surrogate pair included
  options.lineNumberMode = LineNumberMode::NumberAfter;
  options.lineStart = 100;
  options.lineStep = 10;
  options.autosave = autosave;
  return options;
}

class ConvertFileTest : public ::testing::Test {
 protected:
  // Only C:\data exists at the start. C:\work, the environment's current folder, is not made here,
  // so a test that writes there must add it first.
  void SetUp() override { files.AddFolder(u"C:\\data"); }

  void Run(const Text& path, const ConversionOptions& options) {
    ConvertFile(path, options, files, environment, view);
  }

  MemoryFileSystem files;
  HeadlessEnvironment environment{u"C:\\work\\"};
  RecordingView view;
};

TEST_F(ConvertFileTest, ShowsAndWritesTheEnginesTextReadingAndClosingInOrder) {
  const std::string input = Bytes(10000);
  files.SetFile(u"C:\\data\\image.bin", input);
  const ConversionOptions options = HexOptions(/*autosave=*/true);

  Run(u"C:\\data\\image.bin", options);

  const Text expected = Expected(input, options);
  ASSERT_TRUE(view.errors.empty());
  // An ASSERT, because the next line indexes the first shown text.
  ASSERT_EQ(view.shown.size(), 1u);
  EXPECT_TRUE(SameBytes(Utf8FromText(view.shown[0]), Utf8FromText(expected)));
  EXPECT_TRUE(SameBytes(files.Content(u"C:\\data\\image.inc"), Utf8FromText(expected)));

  // The input is read in requests of 4096 bytes and closed before the output is written: to a
  // temporary file beside it, which then replaces it.
  const std::vector<FileCall> reads = files.CallsOf(FileCallKind::Read, u"C:\\data\\image.bin");
  ASSERT_EQ(reads.size(), 4u);  // 4096, 4096, 1808, then 0 at the end
  for (const FileCall& read : reads) EXPECT_EQ(read.requested, InputReader::kBufferSize);
  std::vector<std::string> order;
  // Calls holds the calls on all files in one sequence, which is what lets the input's close be
  // placed before the temporary file's creation. Reads and writes match none of the four kinds and
  // drop out.
  for (const FileCall& call : files.Calls()) {
    const char* names[] = {"open ", "close ", "temporary ", "replace "};
    // Each kind pairs with the name at the same index, so the two arrays must be changed together.
    const FileCallKind kinds[] = {FileCallKind::Open, FileCallKind::Close,
                                  FileCallKind::CreateTemporary, FileCallKind::Replace};
    for (size_t i = 0; i < 4; ++i) {
      if (call.kind == kinds[i]) order.push_back(names[i] + Utf8FromText(call.path));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{
                       "open C:\\data\\image.bin", "close C:\\data\\image.bin",
                       "temporary C:\\data\\image.inc.tmp1", "close C:\\data\\image.inc.tmp1",
                       "replace C:\\data\\image.inc"}));
  const std::vector<FileCall> opens = files.CallsOf(FileCallKind::Open);
  // The first open is the input's; the temporary file is recorded as CreateTemporary, not as an
  // open.
  EXPECT_TRUE(SameMode(opens[0].mode, kReadShared));
  EXPECT_TRUE(files.CallsOf(FileCallKind::Flush).empty()) << "a made file is not flushed";
  // The exact list also proves that the temporary file is gone after the replacement.
  EXPECT_EQ(files.FilePaths(), (std::vector<Text>{u"C:\\data\\image.bin", u"C:\\data\\image.inc"}));
  EXPECT_EQ(files.OpenHandleCount(), 0u);
}

// Only the last extension is replaced, and a dot in a folder name does not count. A dot that
// starts the name, or one followed by text with a space, starts no extension, so ".inc" is added
// to the whole name.
TEST_F(ConvertFileTest, OutputLandsBesideTheInputOrInTheCurrentFolder) {
  files.AddFolder(u"C:\\work");
  files.AddFolder(u"C:\\my.folder");
  files.AddFolder(u"D:\\t");
  const struct {
    const char16_t* input;
    const char16_t* output;
  } cases[] = {
      {u"C:\\data\\archive.tar.gz", u"C:\\data\\archive.tar.inc"},
      {u"C:\\my.folder\\noext", u"C:\\my.folder\\noext.inc"},
      {u"C:/data/x.bin", u"C:/data/x.inc"},
      {u"x.bin", u"C:\\work\\x.inc"},
      {u"D:\\t\\my file.txt", u"D:\\t\\my file.inc"},
      {u"D:\\t\\rev.2 final", u"D:\\t\\rev.2 final.inc"},
      {u"D:\\t\\.profile", u"D:\\t\\.profile.inc"},
  };
  ConversionOptions options;
  options.autosave = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8FromText(c.input));
    files.SetFile(c.input, "\x01\x02");
    Run(c.input, options);
    EXPECT_TRUE(view.errors.empty());
    // Default options write eight binary digits after '%', joined by commas and with no line end
    // after the last value: 1 and 2 give %00000001,%00000010.
    EXPECT_EQ(files.Content(c.output), "%00000001,%00000010");
  }
}

TEST_F(ConvertFileTest, EmptyInputShowsAndWritesNothingButEmptiesTheOutput) {
  files.SetFile(u"C:\\data\\empty.bin", "");
  files.SetFile(u"C:\\data\\empty.inc", "old text");
  ConversionOptions options;
  options.autosave = true;
  options.decimalWidth = INT32_MAX;  // no value is ever rendered
  Run(u"C:\\data\\empty.bin", options);
  EXPECT_TRUE(view.errors.empty());
  // One call with an empty text, not no call at all, so that whatever the view showed before is
  // replaced.
  EXPECT_EQ(view.shown, (std::vector<Text>{u""}));
  EXPECT_EQ(files.Content(u"C:\\data\\empty.inc"), "");
}

// The path of x.inc maps to itself. The 5000 bytes take more than one read of 4096, so an output
// opened too early would destroy the part not yet read.
TEST_F(ConvertFileTest, InputNamedLikeItsOutputIsReadWholeBeforeItIsReplaced) {
  const std::string input = Bytes(5000);
  files.SetFile(u"C:\\data\\x.inc", input);
  ConversionOptions options;
  options.autosave = true;
  Run(u"C:\\data\\x.inc", options);
  EXPECT_TRUE(view.errors.empty());
  EXPECT_TRUE(SameBytes(files.Content(u"C:\\data\\x.inc"), Utf8FromText(Expected(input, options))));
}

TEST_F(ConvertFileTest, HiddenOutputStaysHiddenReplacedOrTruncatedInPlace) {
  ConversionOptions options = HexOptions(/*autosave=*/true);
  // A plain ASCII prefix lets the expected file content be written out below as a literal.
  options.dataPrefix = u"db ";
  files.SetFile(u"C:\\data\\x.bin", "\xFF");
  // The round with temporary files must come first, as nothing in the loop allows them again after
  // FailCreateTemporary.
  for (const bool temporaryFiles : {true, false}) {
    SCOPED_TRACE(temporaryFiles);
    // Longer than the seven bytes of the new text, so any old bytes left behind the new ones would
    // show.
    files.SetFile(u"C:\\data\\x.inc", "a much longer old content");
    files.SetHidden(u"C:\\data\\x.inc");
    // Without a temporary file beside it, the output is written in place: created afresh, and
    // where that is refused (hidden), truncated.
    if (!temporaryFiles) files.FailCreateTemporary();
    // Drops the calls of the previous round, so the count of opens below covers this run alone.
    files.ClearCalls();
    Run(u"C:\\data\\x.bin", options);

    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(files.Content(u"C:\\data\\x.inc"), "db 0FFh");
    EXPECT_TRUE(files.IsHidden(u"C:\\data\\x.inc"));
    const std::vector<FileCall> opens = files.CallsOf(FileCallKind::Open, u"C:\\data\\x.inc");
    // With a temporary file the output is never opened by its own name. In place it takes two
    // opens: the refused creation, then the truncation.
    ASSERT_EQ(opens.size(), temporaryFiles ? 0u : 2u);
    if (temporaryFiles) continue;
    EXPECT_FALSE(opens[0].ok);
    EXPECT_TRUE(SameMode(opens[0].mode, kCreateOutput));
    EXPECT_TRUE(SameMode(opens[1].mode, kTruncateOutput));
  }
}

TEST_F(ConvertFileTest, WithoutAutosaveNoOutputIsOpened) {
  files.SetFile(u"C:\\data\\x.bin", "abc");
  Run(u"C:\\data\\x.bin", HexOptions(/*autosave=*/false));
  EXPECT_EQ(view.shown.size(), 1u);
  EXPECT_FALSE(files.FileExists(u"C:\\data\\x.inc"));
  // The single open is the input's.
  EXPECT_EQ(files.CallsOf(FileCallKind::Open).size(), 1u);
}

TEST_F(ConvertFileTest, LongTextIsWrittenWholeAcrossPieces) {
  // Over a million UTF-16 units, with a surrogate pair on every line, so that pieces end at
  // many places in the text.
  const std::string input = Bytes(300000);
  files.SetFile(u"C:\\data\\big.bin", input);
  ConversionOptions options = HexOptions(/*autosave=*/true);
  // Three bytes to a line make 100000 lines out of the 300000 bytes, each with the prefix and its
  // surrogate pair.
  options.bytesPerLine = 3;
  Run(u"C:\\data\\big.bin", options);
  ASSERT_TRUE(view.errors.empty());
  EXPECT_TRUE(
      SameBytes(files.Content(u"C:\\data\\big.inc"), Utf8FromText(Expected(input, options))));
}

TEST_F(ConvertFileTest, WrittenBytesAreTheUtf8OfTheTextWhereverItIsCut) {
  // A surrogate pair across the first place where the text is cut into pieces, and unpaired
  // surrogates, which become U+FFFD.
  Text text(size_t{1} << 20, u'a');
  // The high half sits at index 1048575 and the low half, appended next, at 1048576; together they
  // are U+1F600. Encoding the halves separately would give two replacement characters instead.
  text[text.size() - 1] = u'\xD83D';
  // The literal is split after \xDE00 because a hex escape takes in every hex digit that follows,
  // and the 'b' would become part of it.
  text +=
      u"\xDE00"
      u"b\xDC00\u00e9\u20ac x";
  // The last unit is a high surrogate with nothing after it, so the writer must not wait for or
  // read a partner.
  text += Text(5000, u'c') + u'\xD800';
  for (const Text& sample : {text, Text(u"\u00e9\xD83D\xDE00"), Text()}) {
    // The old content shows that even the empty sample leaves an empty file: opening discards it,
    // and WriteUtf8Text writes nothing.
    files.SetFile(u"out", "old");
    FileHandle out = files.Open(u"out", kCreateOutput);
    ASSERT_TRUE(out);
    EXPECT_TRUE(WriteUtf8Text(*out, sample));
    EXPECT_TRUE(out->Close());
    EXPECT_TRUE(SameBytes(files.Content(u"out"), Utf8FromText(sample)));
  }
}

// What a failed run leaves behind.
struct Outcome {
  Text error;
  bool shown;                         // the new text reached the view
  // Here nullopt does not mean a missing file: it marks the case where the output holds just the
  // first 100 bytes of the new text.
  std::optional<std::string> output;  // the content of C:\data\x.inc afterwards
};

TEST_F(ConvertFileTest, EveryFailureIsReportedWithWhatSurvives) {
  const std::string input = Bytes(9000);
  // Computed once from unchanged options. The cases that alter the options show nothing, so they
  // are never compared with it.
  const std::string converted = Utf8FromText(Expected(input, HexOptions(true)));
  const Text path = u"C:\\data\\x.bin";
  const struct {
    const char* name;
    // Changes the prepared file system, options or path just before the run; each case starts from
    // a valid input and an output holding "old".
    std::function<void(MemoryFileSystem&, ConversionOptions&, Text&)> setUp;
    Outcome outcome;
  } cases[] = {
      {"zero bytes per line",
       [](MemoryFileSystem&, ConversionOptions& o, Text&) { o.bytesPerLine = 0; },
       {u"Wrong parametr 'bytes per line':0", false, "old"}},
      {"missing input",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) { f.Remove(u"C:\\data\\x.bin"); },
       {u"cannot read:\r\nC:\\data\\x.bin", false, "old"}},
      {"folder",
       [](MemoryFileSystem&, ConversionOptions&, Text& p) { p = u"C:\\data"; },
       {u"cannot read:\r\nC:\\data", false, "old"}},
      {"empty path",
       [](MemoryFileSystem&, ConversionOptions&, Text& p) { p = u""; },
       {u"cannot read:\r\n", false, "old"}},
      {"held by a writer",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) {
         // The run shares its input with readers only, so a handle open for writing elsewhere
         // makes the open fail.
         f.HoldElsewhere(u"C:\\data\\x.bin", FileAccess::Write, true, false);
       },
       {u"cannot read:\r\nC:\\data\\x.bin", false, "old"}},
      {"read fails part-way",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) {
         // The first 4096 bytes arrive and the failure comes later, yet nothing of the partial
         // input may be shown.
         f.FailReadsAfter(u"C:\\data\\x.bin", 5000);
       },
       {u"cannot read:\r\nC:\\data\\x.bin", false, "old"}},
      {"first read fails",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) {
         // Must not be mistaken for an empty input, which would succeed and empty the output.
         f.FailReadsAfter(u"C:\\data\\x.bin", 0);
       },
       {u"cannot read:\r\nC:\\data\\x.bin", false, "old"}},
      {"read-only output",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) { f.SetReadOnly(u"C:\\data\\x.inc"); },
       {u"cannot write\r\nx.inc", true, "old"}},
      {"output held without sharing",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) {
         f.HoldElsewhere(u"C:\\data\\x.inc", FileAccess::Read, false, false);
       },
       {u"cannot write\r\nx.inc", true, "old"}},
      // A full disk: the old output survives whole, as the text went to a temporary file.
      {"write falls short",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) {
         // Set for any file because the text goes to a temporary file whose name differs from the
         // output's.
         f.FailWritesAfter(MemoryFileSystem::kAnyFile, 100);
       },
       {u"cannot write\r\nx.inc", true, "old"}},
      {"close fails",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) {
         // A failed close counts as a failed write, so the temporary file must not replace the old
         // output.
         f.FailClose(MemoryFileSystem::kAnyFile);
       },
       {u"cannot write\r\nx.inc", true, "old"}},
      {"replacing fails",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) { f.FailReplace(); },
       {u"cannot write\r\nx.inc", true, "old"}},
      // Only where no temporary file can be made is the output written in place.
      {"no temporary file, write falls short",
       [](MemoryFileSystem& f, ConversionOptions&, Text&) {
         f.FailCreateTemporary();
         // The writes now go to the output itself, whose old content was lost when it was opened;
         // the 100 bytes that fit are all that remains.
         f.FailWritesAfter(u"C:\\data\\x.inc", 100);
       },
       {u"cannot write\r\nx.inc", true, std::nullopt}},
      {"decimal width too large",
       [](MemoryFileSystem&, ConversionOptions& o, Text&) {
         o.numberBase = NumberBase::Decimal;
         // A single value 2147483647 characters wide already passes the default limit of
         // 1073741824 units.
         o.decimalWidth = INT32_MAX;
       },
       {u"text too large:\r\nC:\\data\\x.bin", false, "old"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new file system for each case, so that no failure set up by one reaches the next.
    MemoryFileSystem caseFiles;
    caseFiles.SetFile(u"C:\\data\\x.bin", input);
    caseFiles.SetFile(u"C:\\data\\x.inc", "old");
    ConversionOptions options = HexOptions(/*autosave=*/true);
    Text casePath = path;
    c.setUp(caseFiles, options, casePath);
    RecordingView caseView;

    ConvertFile(casePath, options, caseFiles, environment, caseView);

    // Comparing the whole list also proves that a run reports one failure and then stops.
    EXPECT_EQ(caseView.errors, (std::vector<Text>{c.outcome.error}));
    EXPECT_EQ(caseView.shown.size(), c.outcome.shown ? 1u : 0u);
    if (c.outcome.shown && !caseView.shown.empty()) {
      EXPECT_TRUE(SameBytes(Utf8FromText(caseView.shown[0]), converted));
    }
    if (c.outcome.output.has_value()) {
      EXPECT_EQ(caseFiles.Content(u"C:\\data\\x.inc"), c.outcome.output);
    } else {
      // Cut short where the write failed.
      EXPECT_EQ(caseFiles.Content(u"C:\\data\\x.inc"), converted.substr(0, 100));
    }
    EXPECT_EQ(caseFiles.OpenHandleCount(), 0u);
    // Catches a temporary file that a failed run did not remove. The input itself may be absent,
    // as one case removes it.
    for (const Text& file : caseFiles.FilePaths()) {
      EXPECT_TRUE(file == u"C:\\data\\x.bin" || file == u"C:\\data\\x.inc")
          << "left behind: " << Utf8FromText(file);
    }
  }
}

TEST_F(ConvertFileTest, ZeroBytesPerLineOpensNothing) {
  files.SetFile(u"C:\\data\\x.bin", "abc");
  ConversionOptions options;
  options.bytesPerLine = 0;
  Run(u"C:\\data\\x.bin", options);
  // The options are checked before the file system is touched at all, even to open the input.
  EXPECT_TRUE(files.Calls().empty());
}

TEST_F(ConvertFileTest, TooLargeTextIsRefusedEvenWhenTheInputsSizeIsUnknown) {
  const std::string input = Bytes(20000);
  files.SetFile(u"C:\\data\\x.bin", input);
  files.FailSize(u"C:\\data\\x.bin");
  ConversionOptions options;
  options.autosave = true;
  // The limit fits exactly two blocks of 4096 bytes. As the size query fails, the excess of the
  // 20000 bytes can only be noticed while reading.
  const uint64_t limit = IncludeTextLengthBound(8192, options);

  ConvertFile(u"C:\\data\\x.bin", options, files, environment, view, limit);
  EXPECT_EQ(view.errors, (std::vector<Text>{u"text too large:\r\nC:\\data\\x.bin"}));
  EXPECT_TRUE(view.shown.empty());
  EXPECT_FALSE(files.FileExists(u"C:\\data\\x.inc"));

  // The same limit lets an input within it through.
  files.SetFile(u"C:\\data\\x.bin", input.substr(0, 8192));
  // Both runs share the fixture's view, so the first run's error must be cleared.
  view.errors.clear();
  ConvertFile(u"C:\\data\\x.bin", options, files, environment, view, limit);
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(files.Content(u"C:\\data\\x.inc"),
            Utf8FromText(Expected(input.substr(0, 8192), options)));
}

TEST_F(ConvertFileTest, OutputFolderThatDoesNotExistCannotBeWritten) {
  files.SetFile(u"x.bin", "a");
  // The input has no folder part, so its output would go to C:\nowhere\x.inc, in a folder never
  // added.
  environment.SetCurrentFolder(u"C:\\nowhere\\");
  ConversionOptions options;
  options.autosave = true;
  Run(u"x.bin", options);
  EXPECT_EQ(view.errors, (std::vector<Text>{u"cannot write\r\nx.inc"}));
  // The text was shown before the write was tried and stays: 'a' is 0x61, in binary 01100001.
  EXPECT_EQ(view.shown, (std::vector<Text>{u"%01100001"}));
}

}  // namespace
}  // namespace vx
