/*
 * Pins the exact lines vxt prints on the console, where a file name holding control characters
 * must not break the line. FailureLine is checked with an ordinary name and with one that needs
 * the escapes ShownName gives.
 */
#include "cli/vxt_messages.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(ShownNameTest, EscapesControlCharactersOnly) {
  const struct {
    const char16_t* name;
    const char16_t* shown;
  } cases[] = {
      {u"plain name.bin", u"plain name.bin"},
      {u"C:\\d\\caf\u00E9.bin", u"C:\\d\\caf\u00E9.bin"},
      {u"a\nb\rc\td", u"a\\nb\\rc\\td"},
      {u"\a\b\v\f", u"\\a\\b\\v\\f"},
      {u"esc\x1B[31m", u"esc\\x1B[31m"},
      {u"del\x7F", u"del\\x7F"},
      {u"next\u0085line\u2028sep", u"next\\u0085line\\u2028sep"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownName(c.name), c.shown);
  // The length 5 is spelled out because a plain literal would end at its zero.
  EXPECT_EQ(ShownName(Text(u"nul\0x", 5)), u"nul\\x00x");
}

TEST(FailureLineTest, NamesTheFileAndTheReasonOnOneLine) {
  EXPECT_EQ(FailureLine(u"cannot read", u"missing.bin", FileErrorOf(FileErrorKind::NotFound)),
            u"vxt: cannot read: missing.bin: No such file or directory");
  EXPECT_EQ(FailureLine(u"cannot write", u"two\nlines.inc", FileErrorOf(FileErrorKind::NoSpace)),
            u"vxt: cannot write: two\\nlines.inc: No space left on device");
  // A default error adds neither a reason nor a last colon.
  EXPECT_EQ(FailureLine(u"cannot write", u"x", {}), u"vxt: cannot write: x");
}

TEST(ConsoleMessageTest, PutsTheMessageOnOneLine) {
  // CR and LF together become one blank.
  EXPECT_EQ(ConsoleMessage(u"cannot read:\r\nC:\\a b.bin"), u"vxt: cannot read: C:\\a b.bin");
  EXPECT_EQ(ConsoleMessage(u"Wrong parametr 'bytes per line':0"),
            u"vxt: Wrong parametr 'bytes per line':0");
}

}  // namespace
}  // namespace vx
