/*
 * Asks Windows for the current directory and the command line on each call and keeps no copy.
 */
#include "platform/win32/win32_environment.h"

#include <windows.h>

#include "platform/win32/win32_text.h"

namespace vx {

Text Win32Environment::CurrentFolder() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
  // Rejecting zero also ensures that back() below has a character.
  if (length == 0 || length >= MAX_PATH) return Text();
  Text folder = TextOfWide(buffer, length);
  if (folder.back() != u'\\') folder += u'\\';
  return folder;
}

Text Win32Environment::CommandLine() { return TextOfWide(GetCommandLineW()); }

}  // namespace vx
