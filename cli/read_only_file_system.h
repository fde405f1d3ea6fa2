// A view of a file system through which nothing can be changed: for reading a settings file
// that must stay as it is, whatever the reader would like to write.
#pragma once

#include "platform/file_system.h"

namespace vx {

class ReadOnlyFileSystem final : public FileSystem {
 public:
  // files must outlive the view.
  explicit ReadOnlyFileSystem(FileSystem& files) : files_(files) {}

  // Opens existing files for reading only; an open that asks for write access, or that would
  // create or truncate, gives an empty handle without touching the file.
  FileHandle Open(const Text& path, const FileOpenMode& mode) override;
  // Each of these fails without doing anything, as on a read-only file system.
  FileHandle CreateTemporaryBeside(const Text& path, Text* tempPath) override;
  bool ReplaceWith(const Text& from, const Text& to) override;
  bool Remove(const Text& path) override;
  bool FlushFolderOf(const Text& path) override;
  // Asks files.
  PathKind KindOf(const Text& path) override { return files_.KindOf(path); }
  // As the viewed file system gives it.
  std::optional<FileIdentity> IdentityOf(const Text& path) override;
  std::optional<FilePlace> PlaceOf(const Text& path) override;
  // Scratch files are no output: they are made where the files are.
  FileHandle CreateScratchFile() override { return files_.CreateScratchFile(); }
  // The viewed file system's error, or ReadOnlyStorage for a change refused here.
  FileError LastError() const override;

 private:
  FileHandle Refuse();

  FileSystem& files_;
  bool refused_ = false;
};

}  // namespace vx
