#include "platform/file_system.h"

#include <new>

#include "platform/same_content.h"

namespace vx {
namespace {

constexpr size_t kReadPiece = size_t{1} << 16;

std::optional<std::string> Failed(FileError* error, FileError why) {
  if (error != nullptr) *error = std::move(why);
  return std::nullopt;
}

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

// After path got its new content under its name: with flush, the folder's entry goes to the
// disk too, without which a crash could still bring back the old file or none.
ReplaceResult FolderFlushed(FileSystem& files, const Text& path, ReplaceResult result, bool flush) {
  if (result.ok && flush && !files.FlushFolderOf(path)) return {false, files.LastError()};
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
  return FolderFlushed(files, path, WriteAndClose(std::move(file), write, flush), flush);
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
  if (!result.ok) {
    files.Remove(tempPath);
    return result;
  }
  return FolderFlushed(files, path, result, options.flush);
}

ReplaceResult WriteOutputContent(FileSystem& files, const Text& path, const ContentWriter& write,
                                 const ReplaceOptions& options) {
  switch (files.KindOf(path)) {
    case PathKind::Folder:
      return {false, FileErrorOf(FileErrorKind::IsFolder)};
    case PathKind::Other: {
      // Never created afresh: a device or a stream is opened as it is, a stream where it stands.
      FileHandle file = files.Open(path, kTruncateShared);
      if (!file) return {false, files.LastError()};
      return WriteAndClose(std::move(file), write, options.flush);
    }
    case PathKind::Missing:
    case PathKind::RegularFile:
      break;
  }
  return ReplaceFileContent(files, path, write, options);
}

bool ReplaceFileContent(FileSystem& files, const Text& path, std::span<const uint8_t> bytes) {
  const auto write = [bytes](File& file) { return file.Write(bytes); };
  return ReplaceFileContent(files, path, write, {.flush = true}).ok;
}

std::optional<std::string> ReadFileContent(File& file, uint64_t maxBeyondSize, FileError* error) {
  const uint64_t size = file.Size().value_or(0);
  std::string bytes;
  try {
    if (size > bytes.max_size() - kReadPiece)
      return Failed(error, FileErrorOf(FileErrorKind::TooLarge));
    bytes.reserve(static_cast<size_t>(size) + 1);
    for (;;) {
      const size_t got = bytes.size();
      if (got > size && got - size > maxBeyondSize) {
        return Failed(error, FileErrorOf(FileErrorKind::TooLarge));
      }
      // The piece reaches at least one byte past the reported size, so that the end shows.
      const size_t piece = got < size ? static_cast<size_t>(size) - got + 1 : kReadPiece;
      bytes.resize(got + piece);
      auto* data = reinterpret_cast<uint8_t*>(bytes.data() + got);
      const std::optional<size_t> count = file.Read({data, piece});
      if (!count) return Failed(error, file.LastError());
      bytes.resize(got + *count);
      if (*count == 0) break;
    }
  } catch (const std::bad_alloc&) {
    return Failed(error, FileErrorOf(FileErrorKind::TooLarge));
  }
  if (bytes.size() < size) return Failed(error, FileErrorOf(FileErrorKind::InputOutput));
  return bytes;
}

std::optional<std::vector<FolderEntry>> FileSystem::ListFolder(const Text& folder) {
  static_cast<void>(folder);
  return std::nullopt;
}

}  // namespace vx
