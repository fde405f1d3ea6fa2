#include "platform/file_system.h"

#include "platform/same_content.h"

namespace vx {
namespace {

// The modes of a file written in place: first created afresh, then, when that is refused (an
// existing hidden file), the existing file truncated.
constexpr FileOpenMode kInPlaceModes[] = {kCreateShared, kTruncateShared};

// Writes into file and closes it; the failure, if any.
ReplaceResult WriteAndClose(FileHandle file, const ContentWriter& write, bool flush) {
  ReplaceResult result;
  result.ok = write(*file) && (!flush || file->Flush());
  if (!result.ok) result.error = file->LastError();
  // Closing reports a full disk that the writes themselves may not have noticed.
  if (!file->Close() && result.ok) result = {false, file->LastError()};
  return result;
}

ReplaceResult WriteInPlace(FileSystem& files, const Text& path, const ContentWriter& write,
                           bool flush) {
  FileHandle file;
  FileError firstError;
  for (const FileOpenMode& mode : kInPlaceModes) {
    file = files.Open(path, mode);
    if (file) break;
    // The first refusal says why (a folder that may not be written); the second then only
    // finds no file to truncate.
    if (!firstError.failed()) firstError = files.LastError();
  }
  if (!file) return {false, firstError};
  return WriteAndClose(std::move(file), write, flush);
}

}  // namespace

ReplaceResult ReplaceFileContent(FileSystem& files, const Text& path, const ContentWriter& write,
                                 const ReplaceOptions& options) {
  Text tempPath;
  FileHandle temp = files.CreateTemporaryBeside(path, &tempPath);
  if (!temp) {
    if (options.inPlaceWithoutTemporary) return WriteInPlace(files, path, write, options.flush);
    return {false, files.LastError()};
  }
  ReplaceResult result = WriteAndClose(std::move(temp), write, options.flush);
  if (result.ok && options.keepIdentical && SameContent(files, tempPath, path)) {
    files.Remove(tempPath);
    return result;
  }
  if (result.ok && !files.ReplaceWith(tempPath, path)) result = {false, files.LastError()};
  if (!result.ok) files.Remove(tempPath);
  return result;
}

bool ReplaceFileContent(FileSystem& files, const Text& path, std::span<const uint8_t> bytes) {
  const auto write = [bytes](File& file) { return file.Write(bytes); };
  return ReplaceFileContent(files, path, write, {.flush = true}).ok;
}

}  // namespace vx
