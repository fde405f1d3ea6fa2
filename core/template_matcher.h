// The decoder's reading of the header and footer around the values: their literal text, the
// declaration's name where it is not given, and the counts ("${size}", "${last}") checked
// against the bytes read; and the refusals of templates whose numbers or names cannot be told
// apart from the text after them. Internal to the decoder's files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/include_decoder.h"
#include "core/text.h"
#include "core/text_template.h"
#include "core/text_window.h"

namespace vx {

// A piece of a header or footer template, in UTF-8.
struct TemplateItem {
  using Kind = TemplateToken::Kind;
  Kind kind;
  std::string literal;
};

// The items of a template; a known name is folded into the literal text around it.
std::vector<TemplateItem> TemplateItems(TextView text, const std::optional<Text>& name,
                                        CarriedBytes carried);

// Whether the reader can tell where a number or a name read from the templates ends; the
// Failure says which cannot be told.
Status CheckTemplatesReadable(const DecodeLayout& layout);

class TemplateMatcher {
 public:
  // The near end of the text is tried as the footer when it is at most this much longer than
  // the footer's literal text.
  static constexpr size_t kFooterWindow = size_t{1} << 16;

  TemplateMatcher(TextWindow& text, const DecodeLayout& layout);

  const std::vector<TemplateItem>& header() const { return header_; }
  bool HasFooter() const { return !footer_.empty(); }
  const std::vector<TemplateItem>& footer() const { return footer_; }
  // The longest rest of the text tried as the footer.
  size_t footerWindow() const { return footerWindow_; }

  // Reads the header (a name and counts in it are taken, the counts checked by CheckCounts).
  // Fails (MismatchFound) where the text differs.
  void MatchHeader();
  // True when the header's name was followed by the footer: an empty input.
  bool endedInHeader() const { return endedInHeader_; }

  // The declaration's name, given or read from the header (the empty text when it holds none).
  Text Name() const;
  // Where the name was read, or else the reading place: for a failure about the name.
  DecodeMismatch NamePlace() const;

  // Reads the footer after bytes bytes to the text's end; its last line end may be missing or,
  // when it has none, one may follow. Fails where the text differs.
  void MatchFooter(uint64_t bytes);
  // True when the rest of the text (all in the window) is the footer after bytes bytes; else
  // *miss tells where it differs and nothing is taken. Before any line (beforeLines), a header
  // that leaves text on its last line is ended first.
  [[nodiscard]] bool TryFooter(uint64_t bytes, bool beforeLines, MismatchFound* miss);

  // Fails where a count read from the header is not the one of bytes bytes.
  void CheckCounts(uint64_t bytes) const;

 private:
  // A "${size}" or "${last}" read from the header, checked once the bytes are counted.
  struct CountRead {
    bool last;
    int64_t value;
    std::string token;
    DecodeMismatch place;
  };

  void Match(const std::vector<TemplateItem>& items, bool atEnd, uint64_t bytes);
  void MatchName(const TemplateItem* next, bool endsHeader);
  bool FooterAfterName(const uint8_t* run, size_t length);
  void ReadCount(bool last);
  void MatchCount(bool last, uint64_t bytes);

  TextWindow& text_;
  const std::vector<TemplateItem> header_;
  const std::vector<TemplateItem> footer_;
  const std::optional<Text> knownName_;
  size_t footerWindow_ = kFooterWindow;

  std::optional<std::string> name_;  // as read from the text
  DecodeMismatch namePlace_;         // where name_ was read
  bool endedInHeader_ = false;       // the footer followed the header's name
  std::vector<CountRead> counts_;
};

}  // namespace vx
