#include "platform/file_system.h"

namespace vx {

bool ReplaceFileContent(FileSystem& files, const Text& path, std::span<const uint8_t> bytes) {
  Text tempPath;
  FileHandle temp = files.CreateTemporaryBeside(path, &tempPath);
  if (!temp) return false;
  const bool written = temp->Write(bytes);
  // Closing reports a full disk that the write itself may not have noticed.
  const bool closed = temp->Close();
  if (written && closed && files.ReplaceWith(tempPath, path)) return true;
  files.Remove(tempPath);
  return false;
}

}  // namespace vx
