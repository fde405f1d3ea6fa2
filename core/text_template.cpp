/*
 * Cuts a header or footer template into tokens in one left-to-right scan. Expansion and the size
 * query both run on those tokens, so they cannot disagree about what counts as a placeholder.
 * Literal tokens view the template's own storage, which must outlive them.
 */
#include "core/text_template.h"

#include <algorithm>

#include "core/decimal.h"

namespace vx {

std::vector<TemplateToken> TemplateTokens(TextView text) {
  using Kind = TemplateToken::Kind;
  struct Spelling {
    TextView text;
    Kind kind;
  };
  // No spelling is a prefix of another, so their order is free. CR LF matches at its CR; a lone CR
  // matches nothing and stays literal.
  constexpr Spelling kPlaceholders[] = {{u"${name}", Kind::Name},
                                        {u"${size}", Kind::Size},
                                        {u"${last}", Kind::Last},
                                        {u"\n", Kind::LineEnd},
                                        {u"\r\n", Kind::LineEnd}};
  std::vector<TemplateToken> tokens;
  size_t literalFrom = 0;
  auto endLiteral = [&](size_t at) {
    if (at > literalFrom)
      tokens.push_back({Kind::Literal, text.substr(literalFrom, at - literalFrom)});
  };
  for (size_t at = 0; at < text.size();) {
    const TextView rest = text.substr(at);
    // Tested before the placeholders and skipped as a pair: "$${size}" gives "$", then the literal
    // "{size}".
    if (rest.starts_with(u"$$")) {
      endLiteral(at);
      tokens.push_back({Kind::Literal, text.substr(at, 1)});
      at += 2;
      literalFrom = at;
      continue;
    }
    const auto* placeholder =
        std::find_if(std::begin(kPlaceholders), std::end(kPlaceholders),
                     [&](const Spelling& spelling) { return rest.starts_with(spelling.text); });
    if (placeholder == std::end(kPlaceholders)) {
      ++at;
      continue;
    }
    endLiteral(at);
    tokens.push_back({placeholder->kind, {}});
    at += placeholder->text.size();
    literalFrom = at;
  }
  endLiteral(text.size());
  return tokens;
}

// Inserted values are not scanned again, so a name holding "${size}" is written as it stands.
Text ExpandTemplate(TextView text, const TemplateValues& values, LineEnd lineEnd) {
  using Kind = TemplateToken::Kind;
  Text out;
  for (const TemplateToken& token : TemplateTokens(text)) {
    switch (token.kind) {
      case Kind::Literal:
        out.append(token.literal);
        break;
      case Kind::LineEnd:
        out.append(lineEnd == LineEnd::Lf ? u"\n" : u"\r\n");
        break;
      case Kind::Name:
        out.append(values.name);
        break;
      case Kind::Size:
        out.append(DecimalText(values.size));
        break;
      case Kind::Last:
        // The size is unsigned: 0 - 1 would wrap to 18446744073709551615.
        out.append(values.size == 0 ? Text(u"-1") : DecimalText(values.size - 1));
        break;
    }
  }
  return out;
}

// Asks the tokens instead of searching the text, so "$${size}" does not count.
bool UsesSize(TextView text) {
  const std::vector<TemplateToken> tokens = TemplateTokens(text);
  return std::any_of(tokens.begin(), tokens.end(), [](const TemplateToken& token) {
    return token.kind == TemplateToken::Kind::Size || token.kind == TemplateToken::Kind::Last;
  });
}

}  // namespace vx
