#include "core/text_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8.h"

namespace vx {
namespace {

// The tokens in a short notation: literals as they are, others as <n> <s> <l> <eol>.
std::string Shown(TextView text) {
  std::string shown;
  for (const TemplateToken& token : TemplateTokens(text)) {
    switch (token.kind) {
      case TemplateToken::Kind::Literal:
        shown.append("[").append(Utf8FromText(token.literal)).append("]");
        break;
      case TemplateToken::Kind::LineEnd:
        shown += "<eol>";
        break;
      case TemplateToken::Kind::Name:
        shown += "<n>";
        break;
      case TemplateToken::Kind::Size:
        shown += "<s>";
        break;
      case TemplateToken::Kind::Last:
        shown += "<l>";
        break;
    }
  }
  return shown;
}

TEST(TextTemplateTest, TokensCoverEveryPlaceholderAndLeaveTheRestLiteral) {
  const struct {
    const char16_t* text;
    const char* tokens;
  } cases[] = {
      {u"", ""},
      {u"plain", "[plain]"},
      {u"${name}[${size}] = ${last};\n", "<n>[[]<s>[] = ]<l>[;]<eol>"},
      {u"a\r\nb\nc\rd", "[a]<eol>[b]<eol>[c\rd]"},
      // "$$" is one "$", so "$${size}" is no placeholder; a lone "$" stays literal.
      {u"$${size}", "[$][{size}]"},
      {u"$$$${name}", "[$][$][{name}]"},
      {u"$${name}$", "[$][{name}$]"},
      {u"${nam}${NAME} ${", "[${nam}${NAME} ${]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.text), c.tokens) << Utf8FromText(c.text);
}

}  // namespace
}  // namespace vx
