# Checks that every project include points one way: each folder below includes only itself and
# the folders its rule names, and each rule names only folders whose rules come before it, so
# no include runs upward or in a circle. A folder without a rule fails the check: a new
# folder takes its place in the table first.
#
#   cmake -DROOT=<source folder> -P tests/check_layers.cmake

cmake_minimum_required(VERSION 3.25)

# Lowest first: "folder: the folders it may include".
set(rules
  "platform:"
  "format:"
  "kernels: platform"
  "interface: kernels platform"
  "dgn: format interface kernels platform"
  "elements: dgn interface kernels platform"
  "filter: elements dgn interface kernels platform"
  "toolkit/vkx: kernels platform"
  "toolkit/imaging: kernels platform"
  "toolkit/imaging/posix: toolkit/imaging kernels platform"
  "toolkit/imaging/cairo: toolkit/imaging kernels platform"
  "toolkit/imaging/win32: toolkit/imaging kernels platform"
  "toolkit/painter_library: toolkit/vkx toolkit/imaging kernels platform"
  "toolkit/vector/drawing: toolkit/vkx kernels platform"
  "toolkit/vector/painting: toolkit/vector/drawing toolkit/vkx kernels platform"
  "toolkit/vector/raster: toolkit/vector/painting toolkit/vkx kernels platform"
  "toolkit/vector/cairo: toolkit/vector/raster toolkit/vector/painting toolkit/vector/drawing toolkit/painter_library toolkit/vkx toolkit/imaging/cairo toolkit/imaging kernels platform"
  "toolkit/vector/gdi: toolkit/vector/painting toolkit/vector/drawing toolkit/vkx toolkit/imaging/win32 toolkit/imaging kernels platform"
  "toolkit/host: interface kernels platform"
  # dgnconv, room by room: the program (main) over its commands, over the catalogue site and the
  # batch, over one design, over the PNG encoder, over files given and written, over the
  # process pool and the base that everything may use.
  "tools/dgnconv/base: format toolkit/host toolkit/vkx interface kernels platform"
  "tools/dgnconv/workers: tools/dgnconv/base platform"
  "tools/dgnconv/files: tools/dgnconv/base interface kernels platform"
  "tools/dgnconv/png: tools/dgnconv/files tools/dgnconv/base interface kernels platform"
  "tools/dgnconv/design: tools/dgnconv/png tools/dgnconv/files tools/dgnconv/base format toolkit/host toolkit/vector/painting toolkit/vkx interface kernels platform"
  "tools/dgnconv/batch: tools/dgnconv/design tools/dgnconv/png tools/dgnconv/files tools/dgnconv/workers tools/dgnconv/base toolkit/host toolkit/vkx interface kernels platform"
  "tools/dgnconv/catalogue: tools/dgnconv/design tools/dgnconv/png tools/dgnconv/files tools/dgnconv/base toolkit/host toolkit/vkx interface kernels platform"
  "tools/dgnconv/commands: tools/dgnconv/catalogue tools/dgnconv/batch tools/dgnconv/design tools/dgnconv/png tools/dgnconv/files tools/dgnconv/workers tools/dgnconv/base toolkit/host toolkit/vkx interface kernels platform"
  "tools/dgnconv: tools/dgnconv/commands tools/dgnconv/catalogue tools/dgnconv/batch tools/dgnconv/design tools/dgnconv/png tools/dgnconv/files tools/dgnconv/workers tools/dgnconv/base toolkit/host toolkit/vkx interface kernels platform"
  "tests/builder:"
  "tests/recording: kernels platform"
  "tests/inputs: tests/builder interface kernels platform"
  "tests/unit: tests/inputs tests/recording tests/builder filter elements dgn interface kernels platform"
  "tests/e2e: tests/inputs tests/builder toolkit/host toolkit/vkx toolkit/imaging interface kernels platform"
  "tests/toolkit: toolkit/vector/cairo toolkit/vector/raster toolkit/vector/painting toolkit/vector/drawing toolkit/vkx toolkit/imaging/cairo toolkit/imaging/posix toolkit/imaging kernels platform"
  "tests/tools: tests/builder"
  "tests/tools/parts: tests/tools tests/builder format tools/dgnconv tools/dgnconv/commands tools/dgnconv/catalogue tools/dgnconv/batch tools/dgnconv/design tools/dgnconv/png tools/dgnconv/files tools/dgnconv/workers tools/dgnconv/base toolkit/host toolkit/vkx interface kernels platform"
  "tests/tools/program: tests/tools tests/builder interface kernels platform"
  "tests/windows: tests/builder toolkit/vector/gdi toolkit/vector/painting toolkit/vector/drawing toolkit/vkx toolkit/imaging/win32 toolkit/imaging interface kernels platform"
  "fuzz: tests/inputs tests/builder tools/dgnconv/design tools/dgnconv/png tools/dgnconv/files tools/dgnconv/workers tools/dgnconv/base toolkit/host toolkit/vector/raster toolkit/vector/painting toolkit/vkx toolkit/imaging interface kernels platform"
  "bench: tests/builder tools/dgnconv/png toolkit/host toolkit/vkx toolkit/imaging interface kernels platform")

set(failures "")
set(known "")
foreach(rule IN LISTS rules)
  string(REGEX REPLACE ":.*$" "" folder "${rule}")
  string(REGEX REPLACE "^[^:]*: *" "" below "${rule}")
  separate_arguments(below)
  foreach(other IN LISTS below)
    if(NOT other IN_LIST known)
      string(APPEND failures "  rule ${folder}: ${other} has no rule before it\n")
    endif()
  endforeach()
  list(APPEND known "${folder}")
  set("may_${folder}" ${below})
endforeach()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
set(checked 0)
foreach(source IN LISTS sources)
  if(source MATCHES "^(build|out)[^/]*/")
    continue()
  endif()
  get_filename_component(folder "${source}" DIRECTORY)
  if(NOT folder IN_LIST known)
    string(APPEND failures "  ${source}: its folder has no rule\n")
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
    get_filename_component(target "${included}" DIRECTORY)
    math(EXPR checked "${checked} + 1")
    if(target STREQUAL "" OR target STREQUAL folder OR target IN_LIST may_${folder})
      continue()
    endif()
    string(APPEND failures "  ${source} includes ${included}\n")
  endforeach()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "includes that do not point one way:\n${failures}")
endif()
message(STATUS "${checked} includes point one way")
