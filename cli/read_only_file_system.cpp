/*
 * Passes reads and queries on to the viewed file system and answers attempted changes with a
 * remembered refusal. Refuse sets a flag that LastError consults first; Open and IdentityOf clear
 * it before forwarding, so that a later failure there shows the viewed file system's own error.
 */
#include "cli/read_only_file_system.h"

namespace vx {

FileHandle ReadOnlyFileSystem::Open(const Text& path, const FileOpenMode& mode) {
  // Read access alone is not enough: a disposition that creates would still change the folder.
  if (mode.access != FileAccess::Read || mode.disposition != FileDisposition::OpenExisting) {
    return Refuse();
  }
  refused_ = false;
  return files_.Open(path, mode);
}

FileHandle ReadOnlyFileSystem::CreateTemporaryBeside(const Text&, Text*) { return Refuse(); }

bool ReadOnlyFileSystem::ReplaceWith(const Text&, const Text&) {
  Refuse();
  return false;
}

bool ReadOnlyFileSystem::Remove(const Text&) {
  Refuse();
  return false;
}

bool ReadOnlyFileSystem::FlushFolderOf(const Text&) {
  Refuse();
  return false;
}

std::optional<FilePlace> ReadOnlyFileSystem::PlaceOf(const Text& path) {
  return files_.PlaceOf(path);
}

std::optional<FileIdentity> ReadOnlyFileSystem::IdentityOf(const Text& path) {
  refused_ = false;
  return files_.IdentityOf(path);
}

FileError ReadOnlyFileSystem::LastError() const {
  return refused_ ? FileErrorOf(FileErrorKind::ReadOnlyStorage) : files_.LastError();
}

FileHandle ReadOnlyFileSystem::Refuse() {
  refused_ = true;
  return nullptr;
}

}  // namespace vx
