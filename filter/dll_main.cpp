// The module's entry point: it keeps no per-process or per-thread state, so there is nothing
// to set up or tear down.
#include "interface/exports.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
