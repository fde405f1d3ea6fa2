// The INI-style settings file: read whole at Open, read and written by group and key in memory,
// written back at Close only when something was written, and never left half written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/text.h"
#include "platform/file_system.h"

namespace vx {

// Beyond the size that the system reports for a settings file (0 for pipes and most files in
// /proc), at most this many bytes are read: a stream without end must not take all memory. A
// file that goes on longer, like one that cannot be read, opens with no entries.
inline constexpr uint64_t kMaxStreamedSettingsBytes = uint64_t{256} << 20;

class SettingsFile {
 public:
  explicit SettingsFile(FileSystem& files);
  ~SettingsFile();  // Closes
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // Closes any open file, then opens and reads path. True when it opened for reading and
  // writing or for reading only; false when it could not be opened at all (writes are then
  // kept in memory and make Close create the file).
  bool Open(const Text& path);
  // Selects a group by name (A-Z compared without case); the empty name selects the area before
  // the first group. False when no file is open or the group is missing (it becomes pending).
  bool SelectGroup(const Text& name);
  // The key's value in the current section without its leading blanks and tabs; nullopt when
  // the key is missing, a group is pending or nothing is open.
  [[nodiscard]] std::optional<Text> Find(const Text& key) const;
  // The key's value as Find gives it, or the default when Find gives none.
  Text ReadText(const Text& key, const Text& defaultText) const;
  // The key's value read as a decimal number (no digits: 0; beyond 32 bits, the low 32 bits),
  // or the default as for ReadText.
  int32_t ReadInteger(const Text& key, int32_t defaultValue) const;
  // Sets the key in the current section, adding a pending group and a missing key. Does nothing
  // when nothing is open.
  void WriteText(const Text& key, const Text& value);
  void WriteInteger(const Text& key, int32_t value);
  // The names of the file's groups in file order, as written between the brackets; empty when
  // nothing is open.
  std::vector<Text> GroupNames() const;
  // Writes the file back if anything was written, closes it and forgets everything. A failure is
  // not reported; the file then keeps its previous bytes.
  void Close();

 private:
  struct State;
  FileSystem& files_;
  std::unique_ptr<State> state_;
};

}  // namespace vx
