#include "app/vxt/read_only_file_system.h"

namespace vx {

FileHandle ReadOnlyFileSystem::Open(const Text& path, const FileOpenMode& mode) {
  if (mode.access != FileAccess::Read || mode.disposition != FileDisposition::OpenExisting) {
    return nullptr;
  }
  return files_.Open(path, mode);
}

FileHandle ReadOnlyFileSystem::CreateTemporaryBeside(const Text&, Text*) { return nullptr; }

bool ReadOnlyFileSystem::ReplaceWith(const Text&, const Text&) { return false; }

bool ReadOnlyFileSystem::Remove(const Text&) { return false; }

}  // namespace vx
