# Installs the build into a fresh prefix and uses it as a system would: the installed dgnconv
# converts a design (finding its module and toolkit relative to itself), and a host program
# builds against the installed headers and the pkg-config file and runs.
#   cmake -DBUILD=... -DPREFIX=... -DDESIGN=... -DCXX=... "-DCXX_FLAGS=..." -P install_test.cmake
file(REMOVE_RECURSE ${PREFIX})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nexit ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX})

run(${PREFIX}/bin/dgnconv info ${DESIGN})
if(NOT out MATCHES "format      DGN version 7")
  message(FATAL_ERROR "the installed dgnconv's info:\n${out}")
endif()
run(${PREFIX}/bin/dgnconv render ${DESIGN} -o ${PREFIX}/picture.png)
file(READ ${PREFIX}/picture.png head LIMIT 4 HEX)
if(NOT head STREQUAL "89504e47")
  message(FATAL_ERROR "the installed dgnconv wrote no PNG")
endif()

# A host built against what was installed, from the pkg-config file alone.
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/lib/pkgconfig)
run(pkg-config --cflags --libs dgnfilter)
separate_arguments(flags UNIX_COMMAND "${out}")
run(pkg-config --variable=moduledir dgnfilter)
string(STRIP "${out}" moduledir)
if(NOT EXISTS ${moduledir}/libdgnfilter.so)
  message(FATAL_ERROR "pkg-config's moduledir ${moduledir} holds no module")
endif()
file(WRITE ${PREFIX}/host.cpp [=[
#include "interface/host_records.h"
#include "interface/result_text.h"
#include "kernels/imaging_kernel.h"
#include "toolkit/vkx/drawing_access.h"
#include <cstdio>
int main()
{
    void* block = ikAlloc(64);
    if (block == nullptr)
        return 1;
    ikFree(block);
    std::printf("%d %d %s\n", static_cast<int>(sizeof(InfoRequest)), FLT_SUCCESS,
                fltResultText(FLT_ERR_INVALID_FORMAT));
    return 0;
}
]=])
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
run(${CXX} ${cxx_flags} -std=c++20 ${PREFIX}/host.cpp -o ${PREFIX}/host ${flags}
    -Wl,-rpath,${PREFIX}/lib)
run(${PREFIX}/host)
