// The console on Windows: the UTF-16 command line cut as the C runtime cuts it, and the standard
// streams through their handles, so that no line-end translation takes place.
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "core/utf8.h"
#include "platform/console.h"
#include "platform/win32/win32_error.h"

namespace vx {
namespace {

class Win32Console final : public Console {
 public:
  Win32Console() {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr) return;
    for (int i = 1; i < count; ++i) {
      arguments_.emplace_back(reinterpret_cast<const char16_t*>(words[i]));
    }
    ::LocalFree(words);
  }

  std::vector<Text> Arguments() override { return arguments_; }

  std::optional<size_t> ReadInput(std::span<uint8_t> buffer) override {
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(buffer.size(), 1u << 30));
    DWORD got = 0;
    if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer.data(), ask, &got, nullptr)) {
      return got;
    }
    // The writing end of a pipe was closed: the input has ended.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    lastError_ = Win32Error(::GetLastError());
    return std::nullopt;
  }

  bool WriteOutput(std::string_view bytes) override {
    if (WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), bytes)) return true;
    lastError_ = Win32Error(::GetLastError());
    return false;
  }

  void WriteErrorLine(TextView line) override {
    WriteAll(::GetStdHandle(STD_ERROR_HANDLE), Utf8FromText(line) + "\r\n");
  }

  FileError LastError() const override { return lastError_; }

  std::optional<FileIdentity> OutputIdentity() override { return IdentityOf(STD_OUTPUT_HANDLE); }
  std::optional<FileIdentity> InputIdentity() override { return IdentityOf(STD_INPUT_HANDLE); }

 private:
  // The identity of the disk file behind a standard handle; nullopt for anything else.
  static std::optional<FileIdentity> IdentityOf(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        ::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)) {
      return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  }

  // False with the reason in GetLastError when not all bytes were written.
  static bool WriteAll(HANDLE handle, std::string_view bytes) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
      ::SetLastError(ERROR_INVALID_HANDLE);
      return bytes.empty();
    }
    while (!bytes.empty()) {
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(handle, bytes.data(), ask, &written, nullptr)) return false;
      if (written == 0) {
        ::SetLastError(ERROR_DISK_FULL);
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }

  std::vector<Text> arguments_;
  FileError lastError_;
};

}  // namespace

std::unique_ptr<Console> OpenProcessConsole(int, char**) {
  return std::make_unique<Win32Console>();
}

}  // namespace vx
