/*
 * Checks which bytes a settings file leaves on disk and which values it gives from memory, using
 * an in-memory file system that records calls and can be told to fail. Two fixture helpers carry
 * many of the tests: one opens given bytes, runs some actions, closes and returns the resulting
 * bytes, the other reads a single key. Writes reach the file only at Close, so the resulting bytes
 * are compared after it, while reads in between see the values in memory. A forwarding file system
 * that reports a made-up size covers files whose size says little about their content. The later
 * tests make opening, reading, writing or replacing fail and expect the old bytes and no leftover
 * temporary file.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "test_support/memory_file_system.h"

namespace vx {
namespace {

using namespace std::string_literals;

// The path names a folder, so a test that starts without the file adds C:\work first; Close
// creates the file but not its folder.
const Text kPath = u"C:\\work\\vxt.ini";
// A rewritten file begins with the UTF-8 mark on a line of its own. Reading drops that empty line
// like other blank lines, so repeated rewrites do not pile up more of them.
const std::string kMarkLine = "\xEF\xBB\xBF\r\n";

// GoogleTest builds a new fixture for each test, so files, injected failures and recorded calls do
// not pass from one test to the next. Within a test they are shared by all helper calls.
class SettingsFileTest : public testing::Test {
 protected:
  // Opens a file holding bytes, applies actions and closes; gives the bytes afterwards (or
  // "<missing>" when there is no file).
  std::string AfterClose(const std::string& bytes, const std::function<void(SettingsFile&)>& act) {
    // Replaces what an earlier call left at the path. A test that wants to build on the previous
    // result has to pass that content back in.
    files_.SetFile(kPath, bytes);
    EXPECT_TRUE(settings_.Open(kPath));
    act(settings_);
    settings_.Close();
    return files_.Content(kPath).value_or("<missing>");
  }

  // Opens a file holding bytes and reads key in group.
  Text Read(const std::string& bytes, const Text& group, const Text& key) {
    files_.SetFile(kPath, bytes);
    EXPECT_TRUE(settings_.Open(kPath));
    // The result is ignored because a missing group becomes pending and the read below then gives
    // "<default>". That marker also tells a missing key from one whose value is empty.
    settings_.SelectGroup(group);
    Text value = settings_.ReadText(key, u"<default>");
    settings_.Close();
    return value;
  }

  MemoryFileSystem files_;
  // Declared after files_ and therefore destroyed before it: the destructor closes the settings
  // and may still write through its reference to files_.
  SettingsFile settings_{files_};
};

TEST_F(SettingsFileTest, FindTellsAMissingKeyFromAnyValue) {
  // The file has no mark, but EF BF BF is valid UTF-8 and reads as the single character U+FFFF.
  // The two blanks before 16 are there to be stripped by Find.
  files_.SetFile(kPath, "[general]\r\nempty=\r\nodd=\xEF\xBF\xBF\r\nbpl=  16\r\n");
  EXPECT_FALSE(settings_.Find(u"bpl"));  // nothing open yet
  ASSERT_TRUE(settings_.Open(kPath));
  EXPECT_FALSE(settings_.Find(u"bpl"));  // outside the group
  settings_.SelectGroup(u"general");
  EXPECT_EQ(settings_.Find(u"bpl"), u"16");
  EXPECT_EQ(settings_.Find(u"empty"), u"");
  EXPECT_EQ(settings_.Find(u"odd"), u"\uFFFF");  // a value like any other
  EXPECT_FALSE(settings_.Find(u"missing"));
  settings_.SelectGroup(u"nowhere");
  EXPECT_FALSE(settings_.Find(u"bpl"));  // a pending group holds nothing yet
  settings_.Close();
}

// Files whose handles report a size of their own, as pipes and files in /proc do.
class ReportedSizeFileSystem final : public FileSystem {
 public:
  // Keeps a reference to the wrapped file system, which must outlive this object. A size of
  // nullopt makes the handles report that the size is unknown.
  ReportedSizeFileSystem(FileSystem& files, std::optional<uint64_t> size)
      : files_(files), size_(size) {}

  FileHandle Open(const Text& path, const FileOpenMode& mode) override {
    FileHandle file = files_.Open(path, mode);
    // A failed open has to stay a null handle. Wrapped, it would look like an open file and the
    // first read would go through a null pointer.
    if (!file) return nullptr;
    return std::make_unique<ReportingFile>(std::move(file), size_);
  }
  FileHandle CreateTemporaryBeside(const Text& path, Text* tempPath) override {
    // Temporary files are handed out unwrapped, so the made-up size applies only to handles that
    // come from Open.
    return files_.CreateTemporaryBeside(path, tempPath);
  }
  bool ReplaceWith(const Text& from, const Text& to) override {
    return files_.ReplaceWith(from, to);
  }
  bool Remove(const Text& path) override { return files_.Remove(path); }
  bool FlushFolderOf(const Text& path) override { return files_.FlushFolderOf(path); }
  PathKind KindOf(const Text& path) override { return files_.KindOf(path); }
  std::optional<FileIdentity> IdentityOf(const Text& path) override {
    return files_.IdentityOf(path);
  }
  // Forwarded so that, after a failed Open, the caller sees the error of the wrapped file system.
  FileError LastError() const override { return files_.LastError(); }

 private:
  class ReportingFile final : public File {
   public:
    ReportingFile(FileHandle file, std::optional<uint64_t> size)
        : file_(std::move(file)), size_(size) {}
    // The answer is fixed, whatever is read or written. Since Read forwards to the real file, a
    // caller can receive more bytes than this size announces.
    std::optional<uint64_t> Size() override { return size_; }
    std::optional<size_t> Read(std::span<uint8_t> buffer) override { return file_->Read(buffer); }
    bool Write(std::span<const uint8_t> bytes) override { return file_->Write(bytes); }
    bool Rewind() override { return file_->Rewind(); }
    bool TruncateHere() override { return file_->TruncateHere(); }
    bool Flush() override { return file_->Flush(); }
    bool Close() override { return file_->Close(); }
    FileError LastError() const override { return file_->LastError(); }

   private:
    // Owns the real handle, which was moved in, so it lives exactly as long as this wrapper.
    FileHandle file_;
    std::optional<uint64_t> size_;
  };

  FileSystem& files_;
  std::optional<uint64_t> size_;
};

TEST_F(SettingsFileTest, WorkedExampleComesOutByteForByte) {
  // The rewrite drops the indent before dbstyle, the blank line and the text after [User], but
  // keeps the blank at the end of "db |dw " because trailing blanks belong to the value.
  const std::string before =
      "; tool settings\n[general]\n  dbstyle=db |dw \n\n[User] extra\nbpl=8\n";
  const std::string after = AfterClose(before, [](SettingsFile& s) {
    // "user" finds [User], so bpl is replaced in place and ontop is added after it. The group
    // "more" is missing and only comes into being with the write of x.
    EXPECT_TRUE(s.SelectGroup(u"user"));
    s.WriteText(u"bpl", u"16");
    s.WriteInteger(u"ontop", 1);
    EXPECT_FALSE(s.SelectGroup(u"more"));
    s.WriteText(u"x", u"y");
  });
  EXPECT_EQ(after, kMarkLine +
                       "; tool settings\r\n[general]\r\ndbstyle = db |dw \r\n[User]\r\n"
                       "bpl = 16\r\nontop = 1\r\n[more]\r\nx = y\r\n");
  EXPECT_EQ(files_.FilePaths(), std::vector<Text>{kPath}) << "no temporary file is left";
  EXPECT_EQ(files_.OpenHandleCount(), 0u);
}

TEST_F(SettingsFileTest, ReadsLinesByKind) {
  const std::string file =
      "top = above\n"
      "=empty name\n"
      "; [general]\n"
      "[general\n"
      "  \tkey\t =  \t value with = ; [ ] \t \n"
      "bare line  \n"
      "#hash=1\n"
      "empty=\n"
      "[second]  trailing text\n"
      "inner=2\n"
      "[ spaced ]\n"
      "s=3\n";
  struct Case {
    Text group;
    Text key;
    Text expected;
  };
  // A line splits at its first "=": the name loses blanks on both sides, the value only those in
  // front, so "key" keeps its trailing blank, tab and blank. "[general" opens a group without its
  // closing bracket, "#" starts an ordinary name, and a line without "=" is a key with an empty
  // value. Blanks inside brackets are part of the group name.
  const Case cases[] = {
      {u"", u"top", u"above"},
      {u"", u"", u"empty name"},
      {u"general", u"key", u"value with = ; [ ] \t "},
      {u"general", u"bare line", u""},
      {u"general", u"#hash", u"1"},
      {u"general", u"empty", u""},
      {u"general", u"inner", u"<default>"},
      {u"second", u"inner", u"2"},
      {u"second  trailing text", u"inner", u"<default>"},
      {u" spaced ", u"s", u"3"},
      {u"spaced", u"s", u"<default>"},
      {u"", u"general", u"<default>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(file, c.group, c.key), c.expected) << testing::PrintToString(c.key);
  }
}

TEST_F(SettingsFileTest, GroupNamesAreListedInFileOrderAsWritten) {
  // A name ends at the closing bracket, or at the end of the line when there is none, as for
  // "[user". The bracketed text in the comment is not a group.
  files_.SetFile(kPath, "top=1\n[general]\n; [not a group]\n[Style Mine]\n[ spaced ]  x\n[user\n");
  ASSERT_TRUE(settings_.Open(kPath));
  EXPECT_EQ(settings_.GroupNames(),
            (std::vector<Text>{u"general", u"Style Mine", u" spaced ", u"user"}));
  settings_.Close();
  EXPECT_TRUE(settings_.GroupNames().empty());
}

TEST_F(SettingsFileTest, AnyLineEndReadsAndRewritesTheSame) {
  // The three files differ only in their line ends and in whether the last blank line is ended. A
  // lone CR ends a line just as LF and CRLF do, and lines of only blanks and tabs vanish in the
  // rewrite.
  const std::string lf = "[g]\nname\nk=v\n\n\n  \t\n";
  const std::string cr = "[g]\rname\rk=v\r\r\r  \t";
  const std::string crlf = "[g]\r\nname\r\nk=v\r\n\r\n  \t";
  for (const std::string& file : {lf, cr, crlf}) {
    EXPECT_EQ(Read(file, u"g", u"name"), u"") << "a line without = takes nothing with it";
    EXPECT_EQ(Read(file, u"g", u"k"), u"v");
    EXPECT_EQ(AfterClose(file,
                         [](SettingsFile& s) {
                           s.SelectGroup(u"g");
                           s.WriteText(u"k", u"w");
                         }),
              kMarkLine + "[g]\r\nname = \r\nk = w\r\n");
  }
}

TEST_F(SettingsFileTest, CommentsKeepOneBlankAfterTheirSemicolon) {
  // One blank after the semicolon counts as the separator and the rest is text, so ";  two" comes
  // back as it was. A tab is not that blank: ";\tTab" gains a blank before its tab.
  EXPECT_EQ(AfterClose(";none\n; one\n;  two\n;\tTab\n;\n",
                       [](SettingsFile& s) { s.WriteText(u"k", u"v"); }),
            kMarkLine + "; none\r\n; one\r\n;  two\r\n; \tTab\r\n; \r\nk = v\r\n");
}

TEST_F(SettingsFileTest, NamesMatchWithoutCaseForAToZOnly) {
  // C9 followed by "t" is not valid UTF-8, so the bytes of this file without a mark are taken as
  // characters one by one. The rewrite turns C9 into C3 89 and E9 into C3 A9.
  const std::string file = "[USER]\nBPL=8\n[\xC9t\xE9]\nk=latin\n";
  EXPECT_EQ(Read(file, u"user", u"bpl"), u"8");
  EXPECT_EQ(Read(file, u"User", u"Bpl"), u"8");
  EXPECT_EQ(Read(file, u"\u00C9t\u00E9", u"K"), u"latin");
  EXPECT_EQ(Read(file, u"\u00E9t\u00E9", u"k"), u"<default>") << "accented capitals differ";
  EXPECT_EQ(AfterClose(file,
                       [](SettingsFile& s) {
                         s.SelectGroup(u"user");
                         s.WriteText(u"bpl", u"16");
                       }),
            kMarkLine + "[USER]\r\nbpl = 16\r\n[\xC3\x89t\xC3\xA9]\r\nk = latin\r\n")
      << "the group keeps its capitals, the key takes the written form";
}

TEST_F(SettingsFileTest, ReadIntegerReadsLeadingDecimalDigits) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  // Values beyond 32 bits wrap: 4294967297 is 2^32 + 1 and gives 1, and 10^20 - 1 leaves
  // 1661992959. A sign counts only directly before a digit, so "- 5" gives 0. Find strips only
  // blanks and tabs, so the vertical tab and form feed before the 9 are skipped while reading the
  // number.
  const Case cases[] = {
      {"42", 42},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-17", -17},
      {"+5", 5},
      {"\t\v\f 9", 9},
      {"- 5", 0},
      {"0x10", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", std::numeric_limits<int32_t>::min()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"4294967295", -1},
      {"4294967297", 1},
      {"99999999999999999999", static_cast<int32_t>(UINT32_C(1661992959))},
  };
  for (const Case& c : cases) {
    files_.SetFile(kPath, std::string("[g]\nn=") + c.value + "\n");
    ASSERT_TRUE(settings_.Open(kPath));
    settings_.SelectGroup(u"g");
    // The default 1234 differs from every expected value, so a key that is present but has no
    // digits is seen to give 0 and not the default.
    EXPECT_EQ(settings_.ReadInteger(u"n", 1234), c.expected) << c.value;
    EXPECT_EQ(settings_.ReadInteger(u"missing", 1234), 1234);
    settings_.Close();
  }
}

TEST_F(SettingsFileTest, WritesStoreValuesUnchanged) {
  files_.SetFile(kPath, "[g]\n");
  ASSERT_TRUE(settings_.Open(kPath));
  settings_.SelectGroup(u"g");
  settings_.WriteText(u"spaces", u"  lead and trail \t");
  settings_.WriteText(u"empty", u"");
  settings_.WriteInteger(u"min", std::numeric_limits<int32_t>::min());
  settings_.WriteInteger(u"zero", 0);
  // Find strips leading blanks from values in memory too, so the key reads the same before Close
  // as after the file is opened again.
  EXPECT_EQ(settings_.ReadText(u"spaces", u"-"), u"lead and trail \t");
  EXPECT_EQ(settings_.ReadText(u"empty", u"-"), u"");
  EXPECT_EQ(settings_.ReadInteger(u"min", 1), std::numeric_limits<int32_t>::min());
  settings_.Close();
  // Three blanks follow the "=" of spaces: one from the written form "name = value" and two from
  // the value itself.
  EXPECT_EQ(files_.Content(kPath), kMarkLine +
                                       "[g]\r\nspaces =   lead and trail \t\r\nempty = \r\n"
                                       "min = -2147483648\r\nzero = 0\r\n");
  EXPECT_EQ(Read(*files_.Content(kPath), u"g", u"spaces"), u"lead and trail \t");
}

TEST_F(SettingsFileTest, NewKeysGoAtTheEndOfTheirSection) {
  struct Case {
    const char* what;
    std::string before;
    Text group;
    std::string after;
  };
  // A section ends where the next group line begins, so its closing comments stay above the new
  // key. With the empty name selected and a group on the first line, that section is empty and the
  // key goes to the very top.
  const Case cases[] = {
      {"after a comment that ends the section, before the next group",
       "[a]\nk=1\n; end of a\n[b]\n", u"a", "[a]\r\nk = 1\r\n; end of a\r\nnew = 1\r\n[b]\r\n"},
      {"area before the first group holding entries", "; top\nt=1\n[a]\n", u"",
       "; top\r\nt = 1\r\nnew = 1\r\n[a]\r\n"},
      {"file beginning with a group", "[a]\nk=1\n", u"", "new = 1\r\n[a]\r\nk = 1\r\n"},
      {"file without entries", "\n\n", u"", "new = 1\r\n"},
      {"missing group, added at the end", "[a]\nk=1\n", u"b", "[a]\r\nk = 1\r\n[b]\r\nnew = 1\r\n"},
      {"last group", "[a]\n[b]\nk=1\n\n", u"b", "[a]\r\n[b]\r\nk = 1\r\nnew = 1\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AfterClose(c.before,
                         [&c](SettingsFile& s) {
                           s.SelectGroup(c.group);
                           s.WriteInteger(u"new", 1);
                         }),
              kMarkLine + c.after)
        << c.what;
  }
}

TEST_F(SettingsFileTest, OnlyTheFirstOfDuplicateGroupsAndKeysIsFound) {
  // Groups of the same name are not merged. The key "only" stands in the second [g], which is
  // never searched, so writing it adds another copy to the first [g].
  const std::string file = "[g]\nk=first\nk=second\n[g]\nk=other\nonly=here\n";
  EXPECT_EQ(Read(file, u"g", u"k"), u"first");
  EXPECT_EQ(Read(file, u"g", u"only"), u"<default>");
  EXPECT_EQ(AfterClose(file,
                       [](SettingsFile& s) {
                         s.SelectGroup(u"G");
                         s.WriteText(u"k", u"new");
                         s.WriteText(u"only", u"added");
                       }),
            kMarkLine +
                "[g]\r\nk = new\r\nk = second\r\nonly = added\r\n[g]\r\nk = other\r\n"
                "only = here\r\n");
}

TEST_F(SettingsFileTest, PendingGroupHidesKeysUntilAWriteAddsIt) {
  files_.SetFile(kPath, "top=1\n[a]\nk=1\n");
  ASSERT_TRUE(settings_.Open(kPath));
  // Selecting a missing group changes nothing in the file; it only remembers the name. Of b and c,
  // selected in turn, the write adds just c, the last one, and b leaves no trace.
  EXPECT_FALSE(settings_.SelectGroup(u"b"));
  EXPECT_EQ(settings_.ReadText(u"top", u"-"), u"-") << "reads find nothing while pending";
  EXPECT_FALSE(settings_.SelectGroup(u"c")) << "the later name replaces the pending one";
  EXPECT_TRUE(settings_.SelectGroup(u""));
  EXPECT_EQ(settings_.ReadText(u"top", u"-"), u"1") << "selecting clears the pending group";
  EXPECT_FALSE(settings_.SelectGroup(u"b"));
  EXPECT_FALSE(settings_.SelectGroup(u"c"));
  settings_.WriteText(u"x", u"1");
  // The write also makes the new group the current one, so its key can be read at once and a later
  // selection finds the group.
  EXPECT_EQ(settings_.ReadText(u"x", u"-"), u"1");
  EXPECT_TRUE(settings_.SelectGroup(u"C"));
  settings_.Close();
  EXPECT_EQ(files_.Content(kPath), kMarkLine + "top = 1\r\n[a]\r\nk = 1\r\n[c]\r\nx = 1\r\n");
}

TEST_F(SettingsFileTest, ClosingWithoutWritesLeavesTheBytesAndWritesNothing) {
  // Each of these except the empty file would look different if it were rewritten, through its
  // line ends, spacing or encoding, so any rewrite would show in the bytes.
  const std::string files[] = {
      "",
      "\xEF\xBB\xBF",
      "  [g]  x\r\n\r\n\tk=v  \n;c\r",
      "\xEF\xBB\xBF; ok\n\xFF\xFE bad=\xC3\n",
      "latin=\xE9\n",
  };
  for (const std::string& bytes : files) {
    files_.ClearCalls();
    EXPECT_EQ(AfterClose(bytes,
                         [](SettingsFile& s) {
                           s.SelectGroup(u"g");
                           s.ReadText(u"k", u"");
                           s.ReadInteger(u"k", 0);
                         }),
              bytes);
    EXPECT_TRUE(files_.CallsOf(FileCallKind::Write).empty());
    EXPECT_TRUE(files_.CallsOf(FileCallKind::CreateTemporary).empty());
  }
}

TEST_F(SettingsFileTest, EncodingOfTheFileAsReadAndAsWritten) {
  // Without the mark every byte is the character of that number, written back as UTF-8.
  EXPECT_EQ(Read("k=caf\xE9 \x80\n", u"", u"k"), u"caf\u00E9 \u0080");
  // E9 before a line end is not valid UTF-8, so it is read as the character U+00E9 and written as
  // C3 A9, now under a mark.
  EXPECT_EQ(AfterClose("k=caf\xE9\n", [](SettingsFile& s) { s.WriteText(u"n", u"1"); }),
            kMarkLine + "k = caf\xC3\xA9\r\nn = 1\r\n");
  // With the mark the rest is UTF-8; bytes that are not valid UTF-8 read as U+FFFD and come
  // back unchanged when another line is written. NUL is an ordinary character.
  const std::string marked = "\xEF\xBB\xBFk=caf\xC3\xA9\nbad=\xFF\xC3(\nnul=a\0b\n"s;
  EXPECT_EQ(Read(marked, u"", u"k"), u"caf\u00E9");
  // Each bad byte gives its own U+FFFD: FF is one, and C3 is another because "(" cannot continue
  // it. The "(" itself survives.
  EXPECT_EQ(Read(marked, u"", u"bad"), u"\uFFFD\uFFFD(");
  // The s suffix keeps the literal's full length; a plain literal would end at the NUL when turned
  // into a string.
  EXPECT_EQ(Read(marked, u"", u"nul"), u"a\0b"s);
  EXPECT_EQ(AfterClose(marked, [](SettingsFile& s) { s.WriteText(u"k", u"\u20AC"); }),
            kMarkLine + "k = \xE2\x82\xAC\r\nbad = \xFF\xC3(\r\nnul = a\0b\r\n"s);
  // A file holding only the mark has no entries and keeps its mark.
  EXPECT_EQ(AfterClose("\xEF\xBB\xBF", [](SettingsFile& s) { s.WriteText(u"k", u"v"); }),
            kMarkLine + "k = v\r\n");
}

TEST_F(SettingsFileTest, UnicodeFilesAreWrittenBackInTheirOwnEncoding) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  // Each file holds "[g]", "d=é|€" and an empty comment; "bpl = 8" is added to the group.
  const Case cases[] = {
      {"UTF-16 LE", "\xFF\xFE[\0g\0]\0\n\0d\0=\0\xE9\0|\0\xAC\x20\n\0;\0\n\0"s,
       "\xFF\xFE\r\0\n\0[\0g\0]\0\r\0\n\0d\0 \0=\0 \0\xE9\0|\0\xAC\x20\r\0\n\0;\0 \0\r\0\n\0"
       "b\0p\0l\0 \0=\0 \0\x38\0\r\0\n\0"s},
      {"UTF-16 BE", "\xFE\xFF\0[\0g\0]\0\n\0d\0=\0\xE9\0|\x20\xAC\0\n\0;\0\n"s,
       "\xFE\xFF\0\r\0\n\0[\0g\0]\0\r\0\n\0d\0 \0=\0 \0\xE9\0|\x20\xAC\0\r\0\n\0;\0 \0\r\0\n"
       "\0b\0p\0l\0 \0=\0 \0\x38\0\r\0\n"s},
      {"UTF-8 without mark", "[g]\nd=\xC3\xA9|\xE2\x82\xAC\n;\n",
       kMarkLine + "[g]\r\nd = \xC3\xA9|\xE2\x82\xAC\r\n; \r\nbpl = 8\r\n"},
  };
  // UTF-16 files keep their byte order and their mark, again on a line of its own. UTF-8 without a
  // mark is recognized by its content and gains the mark when rewritten.
  for (const Case& c : cases) {
    const std::string after = AfterClose(c.before, [](SettingsFile& s) {
      EXPECT_TRUE(s.SelectGroup(u"g"));
      EXPECT_EQ(s.ReadText(u"d", u""), u"\u00E9|\u20AC");
      s.WriteText(u"bpl", u"8");
    });
    EXPECT_EQ(after, c.after) << c.what;
    // Reading the output again shows that its mark and the encoding of its text agree.
    EXPECT_EQ(Read(after, u"g", u"d"), u"\u00E9|\u20AC") << c.what;
  }
}

TEST_F(SettingsFileTest, FileThatIsNotExactlyTextIsReadButNeverRewritten) {
  struct Case {
    const char* what;
    std::string bytes;
    Text value;
  };
  // The first value starts with D800, half of a surrogate pair; the second file ends with a single
  // byte where a UTF-16 unit needs two. Both read as U+FFFD, from which the original bytes could
  // not be restored, so Close drops the write.
  const Case cases[] = {
      {"unpaired surrogate", "\xFF\xFEk\0=\0\x00\xD8v\0"s, u"\uFFFDv"},
      {"odd last byte", "\xFE\xFF\0k\0=\0v\0"s, u"v\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.bytes, u"", u"k"), c.value) << c.what;
    EXPECT_EQ(AfterClose(c.bytes, [](SettingsFile& s) { s.WriteText(u"n", u"1"); }), c.bytes)
        << c.what;
  }
}

TEST_F(SettingsFileTest, ReadsToTheEndWhateverSizeTheFileReports) {
  // Pipes and files in /proc report 0; a file that grew since reports less than it holds.
  const std::string bytes = "[g]\nk=v\nmore=1\n";
  // With a reported size of 5, stopping there would keep just "[g]" and "k" and the rewrite would
  // lose the rest. Reading therefore goes on until the file itself ends.
  const std::optional<uint64_t> sizes[] = {std::nullopt, 0, 5};
  for (const std::optional<uint64_t>& size : sizes) {
    MemoryFileSystem memory;
    memory.SetFile(kPath, bytes);
    ReportedSizeFileSystem files(memory, size);
    SettingsFile settings(files);
    EXPECT_TRUE(settings.Open(kPath));
    EXPECT_TRUE(settings.SelectGroup(u"g"));
    EXPECT_EQ(settings.ReadText(u"more", u""), u"1");
    settings.WriteText(u"k", u"w");
    settings.Close();
    EXPECT_EQ(memory.Content(kPath), kMarkLine + "[g]\r\nk = w\r\nmore = 1\r\n");
  }
}

TEST_F(SettingsFileTest, ZeroByteFileGetsTheMarkOnlyFromItsSecondRewrite) {
  // A file of zero bytes has no encoding to keep, and its first rewrite in plain ASCII gets
  // neither the mark nor the empty line. The second rewrite starts from a file with content and
  // adds both.
  EXPECT_EQ(AfterClose("", [](SettingsFile& s) { s.WriteText(u"k", u"v"); }), "k = v\r\n");
  EXPECT_EQ(AfterClose(*files_.Content(kPath), [](SettingsFile& s) { s.WriteText(u"k", u"w"); }),
            kMarkLine + "k = w\r\n");
}

// Even one character beyond ASCII makes the first rewrite of an empty file carry the mark, unlike
// the plain text in the test above.
TEST_F(SettingsFileTest, ZeroByteFileTakesTheMarkWhenItsTextIsNotAscii) {
  // Without the mark the next Open would read these UTF-8 bytes as ISO 8859-1.
  EXPECT_EQ(AfterClose("", [](SettingsFile& s) { s.WriteText(u"k", u"caf\u00E9"); }),
            kMarkLine + "k = caf\xC3\xA9\r\n");
  EXPECT_EQ(Read(*files_.Content(kPath), u"", u"k"), u"caf\u00E9");
}

TEST_F(SettingsFileTest, FileThatOpensOnlyForReadingIsNeverChanged) {
  const std::string bytes = "[g]\nk=v\n";
  files_.SetFile(kPath, bytes);
  // Opening for reading and writing now fails and the read-only attempt succeeds, so Open still
  // returns true. The write below changes the value in memory, but Close discards it.
  files_.SetReadOnly(kPath);
  EXPECT_EQ(AfterClose(bytes,
                       [](SettingsFile& s) {
                         s.SelectGroup(u"g");
                         EXPECT_EQ(s.ReadText(u"k", u""), u"v");
                         s.WriteText(u"k", u"changed");
                         EXPECT_EQ(s.ReadText(u"k", u""), u"changed");
                       }),
            bytes);
  EXPECT_TRUE(files_.CallsOf(FileCallKind::CreateTemporary).empty());

  // Another process writing it, sharing reading and writing: only the third attempt opens it.
  files_.SetReadOnly(kPath, false);
  // The holder has write access, so an open that shares only reading conflicts with it even when
  // it asks just to read. Only the attempt that also shares writing gets through.
  files_.HoldElsewhere(kPath, FileAccess::ReadWrite, true, true);
  files_.ClearCalls();
  EXPECT_EQ(AfterClose(bytes, [](SettingsFile& s) { s.WriteText(u"k", u"changed"); }), bytes);
  std::vector<std::pair<FileAccess, FileShare>> attempts;
  for (const FileCall& call : files_.CallsOf(FileCallKind::Open)) {
    attempts.emplace_back(call.mode.access, call.mode.share);
    EXPECT_EQ(call.mode.disposition, FileDisposition::OpenExisting);
    EXPECT_EQ(call.mode.attributes, FileAttributes::Normal);
  }
  // The list is compared whole, so it also shows that Close does not open the path again after a
  // read-only open.
  EXPECT_EQ(attempts, (std::vector<std::pair<FileAccess, FileShare>>{
                          {FileAccess::ReadWrite, FileShare::Read},
                          {FileAccess::Read, FileShare::Read},
                          {FileAccess::Read, FileShare::ReadWrite}}));
}

TEST_F(SettingsFileTest, MissingFileIsCreatedOnlyWhenWritten) {
  files_.AddFolder(u"C:\\work");
  EXPECT_FALSE(settings_.Open(kPath));
  // A failed Open still leaves an empty set of entries in memory, so the area before the first
  // group can be selected. Before any Open the same call gives false.
  EXPECT_TRUE(settings_.SelectGroup(u""));
  EXPECT_FALSE(settings_.SelectGroup(u"g"));
  EXPECT_EQ(settings_.ReadText(u"k", u"default"), u"default");
  settings_.Close();
  EXPECT_FALSE(files_.FileExists(kPath));

  EXPECT_FALSE(settings_.Open(kPath));
  EXPECT_FALSE(settings_.SelectGroup(u"g"));
  settings_.WriteText(u"k", u"v");
  EXPECT_EQ(settings_.ReadText(u"k", u"default"), u"v");
  settings_.Close();
  EXPECT_EQ(files_.Content(kPath), kMarkLine + "[g]\r\nk = v\r\n");
  // With no old file to replace, Close opens the path itself to create it, and the temporary file
  // is gone afterwards.
  EXPECT_EQ(files_.CallsOf(FileCallKind::Open).back().mode.disposition,
            FileDisposition::CreateAlways);
  EXPECT_EQ(files_.FilePaths(), std::vector<Text>{kPath});

  EXPECT_FALSE(settings_.Open(u"C:\\missing\\vxt.ini"));
  settings_.WriteText(u"k", u"v");
  settings_.Close();
  EXPECT_EQ(files_.FilePaths(), std::vector<Text>{kPath}) << "no folder is created";
}

TEST_F(SettingsFileTest, FileHeldWithoutSharingIsNeitherReadNorReplaced) {
  files_.SetFile(kPath, "k=v\n");
  files_.HoldElsewhere(kPath, FileAccess::ReadWrite, false, false);
  // To the caller this looks like a missing file, and the write makes Close try to create it. The
  // other holder's lock makes that fail, and the bytes stay.
  EXPECT_FALSE(settings_.Open(kPath));
  EXPECT_EQ(settings_.ReadText(u"k", u"default"), u"default");
  settings_.WriteText(u"k", u"new");
  settings_.Close();
  EXPECT_EQ(files_.Content(kPath), "k=v\n");
  EXPECT_EQ(files_.FilePaths(), std::vector<Text>{kPath});
}

TEST_F(SettingsFileTest, ClosedStateGivesDefaultsAndIgnoresWrites) {
  EXPECT_FALSE(settings_.SelectGroup(u""));
  EXPECT_EQ(settings_.ReadText(u"k", u"d"), u"d");
  EXPECT_EQ(settings_.ReadInteger(u"k", 7), 7);
  settings_.WriteText(u"k", u"v");
  settings_.Close();
  settings_.Close();

  files_.SetFile(kPath, "k=v\n");
  files_.SetFile(u"other.ini", "k=o\n");
  ASSERT_TRUE(settings_.Open(kPath));
  settings_.WriteText(u"k", u"first");
  // Open closes the previous file first, so the pending write goes to the first path and none of
  // its entries show up in the second.
  ASSERT_TRUE(settings_.Open(u"other.ini")) << "opening again closes (and writes) the first";
  EXPECT_EQ(settings_.ReadText(u"k", u""), u"o");
  settings_.Close();
  EXPECT_EQ(files_.Content(kPath), kMarkLine + "k = first\r\n");
  EXPECT_EQ(settings_.ReadText(u"k", u"d"), u"d");
  settings_.WriteText(u"k", u"after close");
  settings_.Close();
  EXPECT_EQ(files_.Content(u"other.ini"), "k=o\n");
  EXPECT_EQ(files_.OpenHandleCount(), 0u);
}

TEST_F(SettingsFileTest, FailedRewriteKeepsTheOldBytes) {
  const std::string bytes = "[g]\nk=old value that is rather long\n";
  const std::vector<std::pair<const char*, std::function<void(MemoryFileSystem&)>>> failures = {
      {"no temporary file", [](MemoryFileSystem& f) { f.FailCreateTemporary(); }},
      {"write stops half way",
       [](MemoryFileSystem& f) { f.FailWritesAfter(MemoryFileSystem::kAnyFile, 10); }},
      {"disk full at close", [](MemoryFileSystem& f) { f.FailClose(MemoryFileSystem::kAnyFile); }},
      {"replace fails", [](MemoryFileSystem& f) { f.FailReplace(); }},
  };
  for (const auto& [what, inject] : failures) {
    MemoryFileSystem files;
    files.SetFile(kPath, bytes);
    SettingsFile settings(files);
    ASSERT_TRUE(settings.Open(kPath));
    // Injected after Open, so that the file is read whole and only the rewrite at Close meets the
    // failure.
    inject(files);
    settings.SelectGroup(u"g");
    settings.WriteText(u"k", u"new");
    settings.Close();
    // The new text is shorter than the old, so overwriting in place, even in part, would show
    // here. The path must hold the old bytes in full.
    EXPECT_EQ(files.Content(kPath), bytes) << what;
    EXPECT_EQ(files.FilePaths(), std::vector<Text>{kPath}) << what;
  }
}

TEST_F(SettingsFileTest, FailedCreationLeavesNoFile) {
  files_.AddFolder(u"C:\\work");
  files_.FailWritesAfter(MemoryFileSystem::kAnyFile, 3);
  EXPECT_FALSE(settings_.Open(kPath));
  settings_.WriteText(u"k", u"v");
  settings_.Close();
  EXPECT_EQ(files_.FilePaths(), std::vector<Text>{});
  // Both must go: a partly written file left at the path would be opened as real settings the next
  // time.
  EXPECT_EQ(files_.CallsOf(FileCallKind::Remove).size(), 2u) << "the temporary and the new file";
}

TEST_F(SettingsFileTest, FileNotReadWholeIsNeverRewritten) {
  const std::string bytes = "[g]\nk=v\nmore=1\n";
  // The first 8 bytes are "[g]\nk=v\n", two complete lines that look like a whole file. A rewrite
  // based on them would lose more=1, so a read that ends early must block writing even though Open
  // returns true.
  const std::vector<std::pair<const char*, std::function<void(MemoryFileSystem&)>>> failures = {
      {"read fails", [](MemoryFileSystem& f) { f.FailReadsAfter(kPath, 0); }},
      {"read fails after part", [](MemoryFileSystem& f) { f.FailReadsAfter(kPath, 8); }},
      {"file ends before its size", [](MemoryFileSystem& f) { f.EndReadsAfter(kPath, 8); }},
  };
  for (const auto& [what, inject] : failures) {
    MemoryFileSystem files;
    files.SetFile(kPath, bytes);
    inject(files);
    SettingsFile settings(files);
    EXPECT_TRUE(settings.Open(kPath)) << what;
    EXPECT_TRUE(settings.SelectGroup(u"")) << what;
    EXPECT_EQ(settings.ReadText(u"k", u"default"), u"default") << what;
    settings.WriteText(u"k", u"new");
    settings.Close();
    EXPECT_EQ(files.Content(kPath), bytes) << what;
    EXPECT_EQ(files.FilePaths(), std::vector<Text>{kPath}) << what;
  }
}

TEST_F(SettingsFileTest, ReadsThatComeBackShortAreContinued) {
  // The 12 bytes arrive in pieces of at most 3. A short read is neither the end of the file nor a
  // failure, so the file counts as read whole and may be rewritten.
  files_.LimitReadSize(kPath, 3);
  EXPECT_EQ(AfterClose("[g]\nk=value\n",
                       [](SettingsFile& s) {
                         s.SelectGroup(u"g");
                         EXPECT_EQ(s.ReadText(u"k", u""), u"value");
                         s.WriteText(u"n", u"1");
                       }),
            kMarkLine + "[g]\r\nk = value\r\nn = 1\r\n");
}

}  // namespace
}  // namespace vx
