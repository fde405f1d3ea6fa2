// A helper of the end-to-end scripts: prints the items of a drop-down list of the running
// voxtrel.exe, read from outside as a user's tool would, one "[item]" line each in UTF-8.
// Usage: list_items.exe CONTROL_NUMBER. Exit code 0; 1 when the window or the list is missing.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/win32_window.h"

namespace {

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 1;
  HWND window = FindWindowW(vx::kMainWindowClass, nullptr);
  HWND list =
      window ? GetDlgItem(window, static_cast<int>(std::wcstol(argv[1], nullptr, 10))) : nullptr;
  if (list == nullptr) return 1;
  const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring item(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
    item.resize(std::wcslen(item.c_str()));
    std::printf("[%s]\n", Utf8(item).c_str());
  }
  return 0;
}
