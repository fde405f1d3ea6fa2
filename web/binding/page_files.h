// The files a run in the page sees: the files the user picked or dropped, read through the page
// a block at a time, and small files held in memory (the settings file). Nothing else exists.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/text.h"
#include "platform/file_system.h"

namespace vx {

// Reads up to buffer.size() bytes of the page's file number id from offset: the count (0 at its
// end), or nullopt when the browser could not read it.
using PageFileReader =
    std::function<std::optional<size_t>(int32_t id, uint64_t offset, std::span<uint8_t> buffer)>;

class PageFileSystem final : public FileSystem {
 public:
  explicit PageFileSystem(PageFileReader reader) : reader_(std::move(reader)) {}

  // Makes path name the page's file id of size bytes, read only.
  void AddPageFile(const Text& path, int32_t id, uint64_t size);
  // Makes path name a file in memory holding bytes, which may be read and replaced.
  void AddMemoryFile(const Text& path, std::string bytes);
  // The bytes of the memory file at path, or nullptr when there is none.
  const std::string* MemoryFile(const Text& path) const;

  // A page file opens for reading only. A memory file opens in any mode; one created afresh
  // (CreateAlways) may be new.
  FileHandle Open(const Text& path, const FileOpenMode& mode) override;
  // A new memory file beside path.
  FileHandle CreateTemporaryBeside(const Text& path, Text* tempPath) override;
  // Moves a memory file over another one (or to a new name); page files cannot be replaced.
  bool ReplaceWith(const Text& from, const Text& to) override;
  bool Remove(const Text& path) override;
  bool FlushFolderOf(const Text&) override { return true; }
  PathKind KindOf(const Text& path) override;
  // Each file has an identity of its own, for as long as it keeps its name.
  std::optional<FileIdentity> IdentityOf(const Text& path) override;
  FileError LastError() const override { return error_; }

 private:
  struct PageFile {
    int32_t id;
    uint64_t size;
  };
  bool Fail(FileErrorKind kind);

  PageFileReader reader_;
  std::map<Text, PageFile> pageFiles_;
  std::map<Text, std::string> memoryFiles_;
  std::map<Text, uint64_t> identities_;
  uint64_t nextIdentity_ = 1;
  uint32_t temporaries_ = 0;
  FileError error_;
};

}  // namespace vx
