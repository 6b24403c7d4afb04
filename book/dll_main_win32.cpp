// mybook.dll's load and unload entry point. The library has no start-up or
// shut-down work: every notification reports success and nothing is done.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
