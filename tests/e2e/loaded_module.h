// The module as a host loads it: once for the test program, shared by its tests and threads.
#pragma once

#include "toolkit/host/module.h"

inline const dgnhost::Module& module()
{
    static const dgnhost::Module loaded(DGN_MODULE_PATH);
    return loaded;
}
