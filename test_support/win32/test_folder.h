// Test support: a fresh folder under the temporary directory, removed with everything in it.
#pragma once

#include <windows.h>

#include <string>

#include "core/text.h"
#include "platform/win32/win32_text.h"

namespace vx {

class TestFolder {
 public:
  TestFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static unsigned counter = 0;
    wchar_t name[64];
    wsprintfW(name, L"vx-test-%lx-%x", GetCurrentProcessId(), ++counter);
    path_ = TextOfWide(base) + TextOfWide(name);
    CreateDirectoryW(WideOf(path_), nullptr);
  }
  ~TestFolder() { RemoveTree(path_); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder itself, without a trailing backslash.
  const Text& path() const { return path_; }
  // A path inside the folder.
  Text operator/(const Text& name) const { return path_ + u"\\" + name; }

  // Writes bytes into a new file (replacing one) and returns its path.
  Text Write(const Text& name, const std::string& bytes) const {
    const Text file = *this / name;
    SetFileAttributesW(WideOf(file), FILE_ATTRIBUTE_NORMAL);
    HANDLE handle = CreateFileW(WideOf(file), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(handle);
    return file;
  }

  // The whole content of a file; nothing (and exists false) when it cannot be read.
  static std::string Read(const Text& file, bool* exists = nullptr) {
    HANDLE handle = CreateFileW(WideOf(file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (exists != nullptr) *exists = handle != INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(handle, buffer, sizeof(buffer), &count, nullptr) && count > 0) {
      bytes.append(buffer, count);
    }
    CloseHandle(handle);
    return bytes;
  }

  static bool Exists(const Text& file) {
    return GetFileAttributesW(WideOf(file)) != INVALID_FILE_ATTRIBUTES;
  }

  // Whether the system refuses to write a read-only file. Wine run by root does not, unless the
  // permission-override capability was dropped (the test session does that).
  static bool ReadOnlyIsEnforced() {
    TestFolder probe;
    const Text file = probe.Write(u"read-only", "x");
    SetFileAttributesW(WideOf(file), FILE_ATTRIBUTE_READONLY);
    HANDLE handle = CreateFileW(WideOf(file), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;
    CloseHandle(handle);
    return false;
  }

  // The names in the folder, "." and ".." left out.
  std::wstring Listing() const {
    std::wstring names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WideOf(*this / u"*"), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names += name + L";";
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

 private:
  static void RemoveTree(const Text& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WideOf(folder + u"\\*"), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const Text name = TextOfWide(found.cFileName);
        if (name == u"." || name == u"..") continue;
        const Text inner = folder + u"\\" + name;
        SetFileAttributesW(WideOf(inner), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(inner);
        } else {
          DeleteFileW(WideOf(inner));
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(WideOf(folder));
  }

  Text path_;
};

}  // namespace vx
