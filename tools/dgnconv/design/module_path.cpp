/*
 * Tries the module beside the program first, then the installed folder. When neither exists it
 * returns the path beside the program, so the result may name a file that is not there.
 */
#include "tools/dgnconv/design/module_path.h"

#include "toolkit/host/module.h"

#ifndef DGNCONV_MODULE_DIR
#define DGNCONV_MODULE_DIR "../lib/dgnfilter"
#endif

namespace dgnconv {

std::filesystem::path defaultModulePath()
{
    const std::filesystem::path beside = dgnhost::moduleNextToProgram();
    std::error_code error;
    if (std::filesystem::exists(beside, error))
        return beside;
    const std::filesystem::path installed =
        beside.parent_path() / DGNCONV_MODULE_DIR / dgnhost::kModuleFileName;
    if (std::filesystem::exists(installed, error))
        return installed.lexically_normal();
    return beside;
}

}  // namespace dgnconv
