# Installs the build into a fresh prefix and uses it as a system would: the installed dgnconv
# converts a design (finding its module and toolkit relative to itself); every installed header
# compiles alone as C99, C11 and C++; and hosts in C++ and in C build against the installed
# headers with the pkg-config file's flags alone and run (the C host loads the module with
# dlopen and converts the design).
#   cmake -DBUILD=... -DPREFIX=... -DLIBDIR=... -DDESIGN=... -DCC=... "-DC_FLAGS=..." -DCXX=...
#         "-DCXX_FLAGS=..." -DC_HOST=.../c_host.c -P install_test.cmake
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
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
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
    -Wl,-rpath,${PREFIX}/${LIBDIR})
run(${PREFIX}/host)

# Every installed header on its own, in each language: it includes what it needs, and C sees
# no C++.
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
run(pkg-config --cflags dgnfilter)
separate_arguments(cflags UNIX_COMMAND "${out}")
file(GLOB_RECURSE headers RELATIVE ${PREFIX}/include/dgnfilter ${PREFIX}/include/dgnfilter/*.h)
list(LENGTH headers header_count)
if(header_count LESS 10)
  message(FATAL_ERROR "only ${header_count} headers installed: ${headers}")
endif()
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER ${header} name)
  file(WRITE ${PREFIX}/check/${name}.c "#include \"${header}\"\nint dgnHeaderCheck;\n")
  foreach(standard c99 c11)
    run(${CC} ${c_flags} -std=${standard} -pedantic-errors -Wall -Wextra -Werror ${cflags}
        -fsyntax-only ${PREFIX}/check/${name}.c)
  endforeach()
  run(${CXX} ${cxx_flags} -std=c++20 -x c++ -pedantic-errors -Wall -Wextra -Werror ${cflags}
      -fsyntax-only ${PREFIX}/check/${name}.c)
endforeach()

# The C host, linked with the pkg-config file's flags, on the design.
run(${CC} ${c_flags} -std=c99 -pedantic-errors -Wall -Wextra -Werror ${C_HOST} -o ${PREFIX}/c_host
    ${flags} -Wl,-rpath,${PREFIX}/${LIBDIR})
run(${PREFIX}/c_host ${moduledir}/libdgnfilter.so ${DESIGN})
if(NOT out MATCHES "^([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+) converted\n$")
  message(FATAL_ERROR "the C host said: ${out}")
endif()
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
set(objects ${CMAKE_MATCH_3})
set(levels ${CMAKE_MATCH_4})
set(rows ${CMAKE_MATCH_5})
# What the C host saw is what the installed dgnconv sees in the same design.
run(${PREFIX}/bin/dgnconv info --size 400x300 ${DESIGN})
if(NOT out MATCHES "picture +${width} x ${height} pixels" OR NOT out MATCHES "objects +${objects}:"
   OR NOT out MATCHES "levels +${levels}:" OR NOT rows EQUAL height)
  message(FATAL_ERROR "the C host saw ${width} x ${height}, ${objects} objects, ${levels} "
                      "levels, ${rows} rows;"
                      " dgnconv says:\n${out}")
endif()
