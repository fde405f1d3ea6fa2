#include "settings/settings_file.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utf8.h"
#include "settings/settings_encoding.h"

namespace vx {
namespace {

// The attempts of Open, in order: for reading and writing while others may read; for reading
// only while others may read; for reading only while others may even write.
constexpr FileOpenMode kOpenAttempts[] = {kReadWriteShared, kReadShared, kReadAnyShared};

constexpr std::string_view kLineEnd = "\r\n";

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

std::string_view WithoutLeadingBlanks(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlankOrTab(text[start])) ++start;
  return text.substr(start);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlankOrTab(text[end - 1])) --end;
  return text.substr(0, end);
}

char FoldedAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Group and key names match without regard to the case of A to Z; every other character, and
// so every byte of a character beyond ASCII, must be the same.
bool NamesMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldedAsciiLetter(a[i]) != FoldedAsciiLetter(b[i])) return false;
  }
  return true;
}

// Reads what strtol would with base 10: white space, a sign, then digits up to the first other
// character. Values beyond 32 bits keep their low 32 bits, as every number the tool keeps does.
// Hand-written: ParseInteger would read "$" and "%" as hexadecimal and binary, which numbers in a
// settings file are not.
int32_t DecimalValue(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  uint32_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10u + static_cast<uint32_t>(text[at] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

bool HasMark(SettingsEncoding encoding) { return encoding != SettingsEncoding::Utf8; }

}  // namespace

struct SettingsFile::State {
  enum class EntryKind { Group, Comment, Key };
  // One line of the file. Texts are kept as UTF-8 bytes, so that bytes a rewrite does not touch
  // come back exactly as they were read, even where they are not valid UTF-8.
  struct SettingsEntry {
    EntryKind kind;
    std::string text;  // the group name, the comment text or the key name
    std::string value;
  };

  Text path;
  FileHandle file;                 // open from Open to Close; empty when Open failed
  std::optional<Text> createPath;  // held only after an Open that failed
  std::vector<SettingsEntry> entries;
  std::optional<size_t> currentGroup;  // an index of entries; none: the area before the first
  std::optional<std::string> pendingGroup;
  bool modified = false;
  bool readOnly = false;
  // How the file is written back; a mark is followed by an empty line.
  SettingsEncoding encoding = SettingsEncoding::Utf8;
  // The file opened but could not be read whole, or not exactly as text: rewriting it from what
  // was read would lose the rest, so it is never rewritten.
  bool keepAsIs = false;

  void Parse(std::string_view text);
  void AddLine(std::string_view line);
  std::optional<size_t> FindGroup(std::string_view name) const;
  size_t SectionStart() const { return currentGroup ? *currentGroup + 1 : 0; }
  size_t SectionEnd() const;
  std::optional<size_t> FindKey(std::string_view name) const;
  void SetKey(std::string name, std::string value);
  std::string Rendered() const;
};

void SettingsFile::State::Parse(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    if (IsLineBreak(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    AddLine(text.substr(at, end - at));
    at = end;
  }
}

void SettingsFile::State::AddLine(std::string_view line) {
  const std::string_view rest = WithoutLeadingBlanks(line);
  if (rest.empty()) return;
  if (rest[0] == ';') {
    std::string_view comment = rest.substr(1);
    if (!comment.empty() && comment[0] == ' ') comment.remove_prefix(1);
    entries.push_back({EntryKind::Comment, std::string(comment), {}});
  } else if (rest[0] == '[') {
    const std::string_view name = rest.substr(1, rest.find(']', 1) - 1);
    entries.push_back({EntryKind::Group, std::string(name), {}});
  } else {
    const size_t equals = rest.find('=');
    const std::string_view name = WithoutTrailingBlanks(rest.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : rest.substr(equals + 1);
    entries.push_back(
        {EntryKind::Key, std::string(name), std::string(WithoutLeadingBlanks(value))});
  }
}

std::optional<size_t> SettingsFile::State::FindGroup(std::string_view name) const {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].kind == EntryKind::Group && NamesMatch(entries[i].text, name)) return i;
  }
  return std::nullopt;
}

// Where the current section ends: the index of the next group line, or the end of the file.
size_t SettingsFile::State::SectionEnd() const {
  size_t end = SectionStart();
  while (end < entries.size() && entries[end].kind != EntryKind::Group) ++end;
  return end;
}

std::optional<size_t> SettingsFile::State::FindKey(std::string_view name) const {
  if (pendingGroup) return std::nullopt;
  const size_t end = SectionEnd();
  for (size_t i = SectionStart(); i < end; ++i) {
    if (entries[i].kind == EntryKind::Key && NamesMatch(entries[i].text, name)) return i;
  }
  return std::nullopt;
}

void SettingsFile::State::SetKey(std::string name, std::string value) {
  if (pendingGroup) {
    entries.push_back({EntryKind::Group, std::move(*pendingGroup), {}});
    currentGroup = entries.size() - 1;
    pendingGroup.reset();
  }
  if (const std::optional<size_t> found = FindKey(name)) {
    entries[*found].text = std::move(name);  // the name takes the form of this write
    entries[*found].value = std::move(value);
  } else {
    const auto at = entries.begin() + static_cast<std::ptrdiff_t>(SectionEnd());
    entries.insert(at, {EntryKind::Key, std::move(name), std::move(value)});
  }
  modified = true;
}

// The UTF-8 text of the file as written, without its mark.
std::string SettingsFile::State::Rendered() const {
  std::string out;
  if (HasMark(encoding)) out += kLineEnd;
  for (const SettingsEntry& entry : entries) {
    switch (entry.kind) {
      case EntryKind::Group:
        out += "[" + entry.text + "]";
        break;
      case EntryKind::Comment:
        out += "; " + entry.text;
        break;
      case EntryKind::Key:
        out += entry.text + " = " + entry.value;
        break;
    }
    out += kLineEnd;
  }
  return out;
}

SettingsFile::SettingsFile(FileSystem& files) : files_(files) {}

SettingsFile::~SettingsFile() { Close(); }

bool SettingsFile::Open(const Text& path) {
  Close();
  state_ = std::make_unique<State>();
  State& state = *state_;
  state.path = path;
  for (const FileOpenMode& mode : kOpenAttempts) {
    state.file = files_.Open(path, mode);
    if (state.file) break;
    state.readOnly = true;
  }
  if (!state.file) {
    state.readOnly = false;
    state.createPath = path;
    state.encoding = SettingsEncoding::Utf8WithMark;
    return false;
  }
  const std::optional<std::string> bytes = ReadFileContent(*state.file, kMaxStreamedSettingsBytes);
  if (!bytes) {
    state.keepAsIs = true;
    return true;
  }
  try {
    const SettingsText text = DecodeSettings(*bytes);
    state.encoding = text.encoding;
    state.keepAsIs = !text.exact;
    state.Parse(text.utf8);
  } catch (const std::bad_alloc&) {
    // The bytes were read but their lines do not fit in memory: as for a short read, the file
    // opens with no entries and is never rewritten.
    decltype(state.entries)().swap(state.entries);
    state.keepAsIs = true;
  }
  return true;
}

bool SettingsFile::SelectGroup(const Text& name) {
  if (!state_) return false;
  State& state = *state_;
  state.pendingGroup.reset();
  if (name.empty()) {
    state.currentGroup.reset();
    return true;
  }
  std::string wanted = Utf8FromText(name);
  if (const std::optional<size_t> found = state.FindGroup(wanted)) {
    state.currentGroup = found;
    return true;
  }
  state.pendingGroup = std::move(wanted);
  return false;
}

std::optional<Text> SettingsFile::Find(const Text& key) const {
  if (!state_) return std::nullopt;
  const std::optional<size_t> found = state_->FindKey(Utf8FromText(key));
  if (!found) return std::nullopt;
  return TextFromUtf8(WithoutLeadingBlanks(state_->entries[*found].value));
}

Text SettingsFile::ReadText(const Text& key, const Text& defaultText) const {
  return Find(key).value_or(defaultText);
}

int32_t SettingsFile::ReadInteger(const Text& key, int32_t defaultValue) const {
  if (!state_) return defaultValue;
  const std::optional<size_t> found = state_->FindKey(Utf8FromText(key));
  if (!found) return defaultValue;
  return DecimalValue(state_->entries[*found].value);
}

void SettingsFile::WriteText(const Text& key, const Text& value) {
  if (state_) state_->SetKey(Utf8FromText(key), Utf8FromText(value));
}

void SettingsFile::WriteInteger(const Text& key, int32_t value) {
  WriteText(key, DecimalText(value));
}

std::vector<Text> SettingsFile::GroupNames() const {
  std::vector<Text> names;
  if (!state_) return names;
  for (const auto& entry : state_->entries) {
    if (entry.kind == State::EntryKind::Group) names.push_back(TextFromUtf8(entry.text));
  }
  return names;
}

void SettingsFile::Close() {
  if (!state_) return;
  const std::unique_ptr<State> state = std::move(state_);
  const bool fileOpen = state->file != nullptr;
  // The handle goes first: where a file open for writing cannot be replaced (Windows), the
  // replacement below would fail while it is held.
  if (fileOpen) state->file->Close();
  if (!state->modified || state->readOnly || state->keepAsIs) return;
  if (!fileOpen && !state->createPath) return;
  try {
    // A file that started empty is written without the mark, unless the text needs it: without
    // the mark, the next Open would read UTF-8 as ISO 8859-1 and change every such character.
    if (state->encoding == SettingsEncoding::Utf8 && !IsAscii(state->Rendered())) {
      state->encoding = SettingsEncoding::Utf8WithMark;
    }
    const std::string text = EncodeSettings(state->Rendered(), state->encoding);
    const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size()};
    if (fileOpen) {
      ReplaceFileContent(files_, state->path, bytes);
      return;
    }
    // The missing file is created with the call that creates it for reading and writing, which
    // leaves alone a file that exists but refuses both; then it is filled in one step.
    FileHandle created = files_.Open(*state->createPath, kCreateShared);
    if (!created) return;
    created->Close();
    if (!ReplaceFileContent(files_, *state->createPath, bytes)) files_.Remove(*state->createPath);
  } catch (const std::bad_alloc&) {
    // No memory for the new text: the file stays as it was.
  }
}

}  // namespace vx
