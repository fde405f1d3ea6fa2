#include "core/template_matcher.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "core/char_classes.h"
#include "core/text_template.h"
#include "core/utf8.h"
#include "core/value_reader.h"

namespace vx {
namespace {

Text CountMeaning(int64_t count, bool last) {
  return DecimalText(count) + (last ? u" (the last index)" : u" (the number of bytes)");
}

int64_t CountOf(uint64_t bytes, bool last) { return static_cast<int64_t>(bytes) - (last ? 1 : 0); }

using ByteSet = std::bitset<256>;

ByteSet BytesOf(std::string_view bytes) {
  ByteSet set;
  for (char c : bytes) set.set(static_cast<uint8_t>(c));
  return set;
}

const ByteSet& Digits() {
  static const ByteSet digits = BytesOf("0123456789");
  return digits;
}

const ByteSet& NameBytes() {
  static const ByteSet name = BytesOf(kNameChars);
  return name;
}

// The bytes that an item of a template can begin with.
ByteSet FirstBytesOf(const TemplateItem& item) {
  switch (item.kind) {
    case TemplateItem::Kind::Literal:
      return BytesOf(item.literal.substr(0, 1));
    case TemplateItem::Kind::LineEnd:
      return BytesOf("\r\n");
    case TemplateItem::Kind::Name:
      return NameBytes();
    default:
      return Digits() | BytesOf("-");
  }
}

// The bytes that the text after the header can begin with: the first line, or with footer the
// footer of an empty input too.
ByteSet FirstBytesAfterHeader(const DecodeLayout& layout, const std::vector<TemplateItem>* footer) {
  const ConversionOptions& o = layout.options;
  ByteSet set;
  if (footer != nullptr && !footer->empty()) set = FirstBytesOf(footer->front());
  if (o.lineNumberMode == LineNumberMode::NumberFirst) {
    return set | BytesOf(DecimalString<char>(o.lineStart).substr(0, 1));
  }
  if (!o.dataPrefix.empty()) {
    return set | BytesOf(Utf8Of(o.dataPrefix, layout.carried).substr(0, 1));
  }
  const ValueReader reader(o, layout.carried);
  if (reader.pieces().empty()) return set;
  const ValuePiece& first = reader.pieces().front();
  switch (first.kind) {
    case ValuePiece::Kind::Literal:
      return set | BytesOf(first.literal.substr(0, 1));
    case ValuePiece::Kind::Hex2:
      return set | Digits() | BytesOf("ABCDEFabcdef");
    default:
      return set | Digits();
  }
}

}  // namespace

std::vector<TemplateItem> TemplateItems(TextView text, const std::optional<Text>& name,
                                        CarriedBytes carried) {
  using Kind = TemplateItem::Kind;
  std::vector<TemplateItem> items;
  // Literal text is gathered whole before it becomes UTF-8, so that a pair split between the
  // name and the text around it stays one character.
  Text literal;
  for (const TemplateToken& token : TemplateTokens(text)) {
    const Kind kind = token.kind;
    if (kind == Kind::Literal || (kind == Kind::Name && name)) {
      literal += kind == Kind::Literal ? token.literal : TextView(*name);
      continue;
    }
    if (!literal.empty()) items.push_back({Kind::Literal, Utf8Of(literal, carried)});
    literal.clear();
    items.push_back({kind, {}});
  }
  if (!literal.empty()) items.push_back({Kind::Literal, Utf8Of(literal, carried)});
  return items;
}

Status CheckTemplatesReadable(const DecodeLayout& layout) {
  using Kind = TemplateItem::Kind;
  const std::vector<TemplateItem> header =
      TemplateItems(layout.header, layout.name, layout.carried);
  const std::vector<TemplateItem> footer =
      TemplateItems(layout.footer, layout.name, layout.carried);
  const ByteSet afterHeader = FirstBytesAfterHeader(layout, &footer);
  for (size_t i = 0; i < header.size(); ++i) {
    if (header[i].kind != Kind::Size && header[i].kind != Kind::Last) continue;
    const ByteSet next = i + 1 < header.size() ? FirstBytesOf(header[i + 1]) : afterHeader;
    if ((next & Digits()).any()) {
      return Failure{
          u"the header's " + Text(header[i].kind == Kind::Size ? u"${size}" : u"${last}") +
          u" is followed by text that can begin with a digit, so the number's end cannot be "
          u"told while reading"};
    }
  }
  // The first name is read from the text; later ones must be the same.
  const bool inHeader = std::any_of(header.begin(), header.end(), [](const TemplateItem& item) {
    return item.kind == Kind::Name;
  });
  const std::vector<TemplateItem>& items = inHeader ? header : footer;
  const auto name = std::find_if(items.begin(), items.end(),
                                 [](const TemplateItem& item) { return item.kind == Kind::Name; });
  if (name == items.end()) return Ok();
  // What can stand right after the item at `at`. Where an empty input's footer follows the
  // header, the reader tries where the name ends.
  auto following = [&](std::vector<TemplateItem>::const_iterator at) {
    if (at != items.end()) return FirstBytesOf(*at);
    return inHeader ? FirstBytesAfterHeader(layout, nullptr) : ByteSet();
  };
  // The name's run of name characters must stop where the name ends, or where a literal after
  // it, made of name characters, ends.
  auto next = name + 1;
  if (next != items.end() && next->kind == Kind::Literal &&
      NameBytes().test(static_cast<uint8_t>(next->literal[0]))) {
    if (next->literal.find_first_not_of(kNameChars) != std::string::npos) return Ok();
    ++next;
  }
  const bool ends = (following(next) & NameBytes()).none();
  if (ends) return Ok();
  return Failure{u"the name in the " + Text(inHeader ? u"header" : u"footer") +
                 u" runs into the text after it, so it cannot be read without being given"};
}

TemplateMatcher::TemplateMatcher(TextWindow& text, const DecodeLayout& layout)
    : text_(text),
      header_(TemplateItems(layout.header, layout.name, layout.carried)),
      footer_(TemplateItems(layout.footer, layout.name, layout.carried)),
      knownName_(layout.name) {
  footerWindow_ = 0;
  for (const TemplateItem& item : footer_) footerWindow_ += item.literal.size();
  footerWindow_ = std::min(kFooterWindow + footerWindow_, TextWindow::kBytes / 2);
}

void TemplateMatcher::MatchHeader() { Match(header_, false, 0); }

void TemplateMatcher::MatchFooter(uint64_t bytes) { Match(footer_, true, bytes); }

Text TemplateMatcher::Name() const {
  return knownName_ ? *knownName_ : name_ ? TextFromUtf8(*name_) : Text();
}

DecodeMismatch TemplateMatcher::NamePlace() const {
  return name_ ? namePlace_ : text_.PlaceOf(text_.pos());
}

bool TemplateMatcher::TryFooter(uint64_t bytes, bool beforeLines, MismatchFound* miss) {
  const bool lineEndFirst =
      beforeLines && !header_.empty() && header_.back().kind != TemplateItem::Kind::LineEnd;
  const size_t start = text_.pos();
  const std::optional<std::string> name = name_;
  const size_t counts = counts_.size();
  try {
    if (lineEndFirst) text_.MatchLineEnd(u"a line end");
    Match(footer_, true, bytes);
    return true;
  } catch (const MismatchFound& found) {
    *miss = found;
    text_.MoveTo(start);
    name_ = name;
    counts_.resize(counts);
    return false;
  }
}

// Matches a template's items; at the text's end (atEnd) its last line end may be missing or,
// when it has none, one may follow, and then the text must end.
void TemplateMatcher::Match(const std::vector<TemplateItem>& items, bool atEnd, uint64_t bytes) {
  using Kind = TemplateItem::Kind;
  for (size_t i = 0; i < items.size(); ++i) {
    const TemplateItem& item = items[i];
    switch (item.kind) {
      case Kind::Literal:
        text_.MatchLiteral(item.literal);
        break;
      case Kind::LineEnd:
        if (atEnd && i + 1 == items.size() && text_.AtTextEnd()) return;
        text_.MatchLineEnd(u"a line end");
        break;
      case Kind::Name:
        MatchName(i + 1 < items.size() ? &items[i + 1] : nullptr, !atEnd && i + 1 == items.size());
        if (endedInHeader_) return;
        break;
      case Kind::Size:
      case Kind::Last:
        // After the values the count is known; before them it is read and checked later.
        if (atEnd) {
          MatchCount(item.kind == Kind::Last, bytes);
        } else {
          ReadCount(item.kind == Kind::Last);
        }
        break;
    }
  }
  if (!atEnd) return;
  if ((items.empty() || items.back().kind != Kind::LineEnd)) text_.Skip(text_.LineEndHere());
  if (!text_.AtTextEnd()) {
    text_.Fail(0, u"the end of the text", kShownChars, false);
  }
}

// The name: the same text as where it stood before, else a run of letters, digits and "_"
// that leaves the literal after it whole.
void TemplateMatcher::MatchName(const TemplateItem* next, bool endsHeader) {
  if (name_) {
    text_.MatchLiteral(*name_);
    return;
  }
  text_.Fill(kLongestReadName + 1);
  const uint8_t* here = text_.here();
  size_t run = 0;
  while (run < text_.Available() && run <= kLongestReadName && IsNameChar(here[run])) ++run;
  if (run > kLongestReadName) {
    text_.Fail(0, u"a name of at most " + DecimalText(kLongestReadName) + u" characters",
               kShownChars, true);
  }
  if (next != nullptr && next->kind == TemplateItem::Kind::Literal) {
    size_t shared = 0;
    while (shared < next->literal.size() && IsNameChar(next->literal[shared])) ++shared;
    if (shared > 0 && run > shared &&
        std::memcmp(here + run - shared, next->literal.data(), shared) == 0) {
      run -= shared;
    }
  }
  if (run == 0) {
    text_.Fail(0, u"a name (letters, digits and '_')", kShownChars, true);
  }
  if (endsHeader && !footer_.empty() && !text_.Fill(footerWindow_) && FooterAfterName(here, run)) {
    endedInHeader_ = true;
    return;
  }
  name_ = std::string(reinterpret_cast<const char*>(here), run);
  namePlace_ = text_.PlaceOf(text_.pos());
  text_.Skip(run);
}

// For an empty input, whose footer follows the header's name: true when some start of the run
// of name characters is the name and the rest of the text the footer. The whole text is in the
// window.
bool TemplateMatcher::FooterAfterName(const uint8_t* run, size_t length) {
  const size_t start = text_.pos();
  for (size_t nameLength = length; nameLength > 0; --nameLength) {
    name_ = std::string(reinterpret_cast<const char*>(run), nameLength);
    text_.MoveTo(start + nameLength);
    MismatchFound miss{};
    if (TryFooter(0, true, &miss)) return true;
  }
  name_.reset();
  text_.MoveTo(start);
  return false;
}

// Hand-written rather than std::from_chars: the text read must be kept as it stood (a "-" or
// leading zeros make it differ from the count), and a run too long to fit is a mismatch here.
void TemplateMatcher::ReadCount(bool last) {
  text_.Fill(24);
  const uint8_t* here = text_.here();
  const size_t available = text_.Available();
  size_t length = here[0] == '-' && available > 0 ? 1 : 0;
  int64_t value = 0;
  bool fits = true;
  while (length < available && length < 21 && here[length] >= '0' && here[length] <= '9') {
    if (value > (INT64_MAX - 9) / 10) fits = false;
    value = value * 10 + (here[length] - '0');
    ++length;
  }
  const bool negative = available > 0 && here[0] == '-';
  if (length == (negative ? 1u : 0u) || !fits) {
    text_.Fail(0, last ? u"the last index" : u"the number of bytes", kShownChars, true);
  }
  CountRead count{last, negative ? -value : value,
                  std::string(reinterpret_cast<const char*>(here), length),
                  text_.PlaceOf(text_.pos())};
  counts_.push_back(std::move(count));
  text_.Skip(length);
}

void TemplateMatcher::MatchCount(bool last, uint64_t bytes) {
  const int64_t count = CountOf(bytes, last);
  const std::string number = DecimalString<char>(count);
  text_.Fill(number.size() + 1);
  if (text_.Available() < number.size() ||
      std::memcmp(text_.here(), number.data(), number.size()) != 0) {
    text_.Fail(0, CountMeaning(count, last), number.size() + 1, true);
  }
  text_.Skip(number.size());
}

void TemplateMatcher::CheckCounts(uint64_t bytes) const {
  for (const CountRead& count : counts_) {
    const int64_t expected = CountOf(bytes, count.last);
    if (count.value == expected && count.token == DecimalString<char>(expected)) continue;
    DecodeMismatch mismatch = count.place;
    mismatch.expected = CountMeaning(expected, count.last);
    mismatch.found = QuotedUtf8(count.token);
    throw MismatchFound{std::move(mismatch), 0};
  }
}

}  // namespace vx
