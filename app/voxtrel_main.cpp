// The entry of voxtrel.exe: the process-wide services, the program's flow over the Win32 window,
// files and environment, and the end of the process with exit code 0.
#include <windows.h>
// <windows.h> comes first: the other Windows headers rely on it.
#include <ole2.h>

#include "platform/win32/control_windows.h"
#include "platform/win32/win32_environment.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_window.h"
#include "ui/program.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Start-up, in this order; none of the results is checked. Each service sets up what it
  // needs: the controls and then the message boxes each register the common-control classes,
  // and COM is initialised for the message boxes after OLE already initialised it for the drop
  // target. The repeated calls are harmless (a second registration changes nothing, and
  // CoInitialize gives S_FALSE on a thread that OleInitialize set up); they are kept so that
  // start-up makes the program's calls in the program's order.
  vx::WindowResources resources = vx::LoadWindowResources(instance);
  vx::LoadControlResources(resources);
  vx::InitCommonControlClasses();
  OleInitialize(nullptr);
  vx::Win32FileSystem files;
  vx::Win32Environment environment;
  vx::InitCommonControlClasses();
  CoInitialize(nullptr);

  {
    vx::Win32Window window(resources);
    vx::RunProgram(window, files, environment);
    // The program destroys the window at its end; this only makes sure of it, because the drop
    // target's registration must be revoked while OLE is still initialised.
    window.Destroy();
  }
  OleUninitialize();
  ExitProcess(0);
}
