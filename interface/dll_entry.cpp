// The module's entry point on Windows. The loader calls it on every process
// and thread attach and detach; the routines need no start-up or shutdown of
// any kind, so it does nothing and reports success. It replaces the C
// runtime's DLL start-up, which would run constructors, set up thread-local
// storage and allocate at load, none of which the routines use.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI kavendil_dll_entry(HINSTANCE /*module*/, DWORD /*reason*/,
                                          LPVOID /*reserved*/) {
  return TRUE;
}
