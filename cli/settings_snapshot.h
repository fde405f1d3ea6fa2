// The settings file of a vxt run, read once before anything else: a file that cannot be read
// stops the run with the reason, and a stream (a pipe, /dev/stdin) gives every reader of the run
// the same text.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace vx {

// A view of files in which the settings file opens for reading as the bytes read at the start;
// every other path, and every other call, goes to files.
class SettingsSnapshot final : public FileSystem {
 public:
  // files must outlive the view. An empty path stands for no settings file: everything then goes
  // to files.
  SettingsSnapshot(FileSystem& files, Text path, std::string bytes);

  // Opening path for reading gives a handle on the bytes (a handle that writes nothing);
  // anything else opens through files.
  FileHandle Open(const Text& path, const FileOpenMode& mode) override;
  FileHandle CreateTemporaryBeside(const Text& path, Text* tempPath) override;
  bool ReplaceWith(const Text& from, const Text& to) override;
  bool Remove(const Text& path) override;
  bool FlushFolderOf(const Text& path) override;
  PathKind KindOf(const Text& path) override;
  std::optional<FileIdentity> IdentityOf(const Text& path) override;
  std::optional<FilePlace> PlaceOf(const Text& path) override;
  // Scratch files are no output: they are made where the files are.
  FileHandle CreateScratchFile() override { return files_.CreateScratchFile(); }
  FileError LastError() const override;

 private:
  FileSystem& files_;
  Text path_;
  std::string bytes_;
};

}  // namespace vx
