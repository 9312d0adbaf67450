# Makes the Debian packages as `cpack` does and checks them as a packager would: the three
# packages, each with its documents; installed together into a fresh root, dgnconv examines
# and renders a design, finding its toolkit, the toolkit's painter and its module relative to
# itself; and lintian, when installed,
# finds no error and no warning but the one explained below.
#   cmake -DBUILD=... -DOUTPUT=... -DVERSION=... -DDESIGN=... -P package_test.cmake
file(REMOVE_RECURSE ${OUTPUT})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nexit ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(cpack --config ${BUILD}/CPackConfig.cmake -B ${OUTPUT})
file(GLOB packages ${OUTPUT}/*.deb)
list(TRANSFORM packages REPLACE "^.*/" "")
list(SORT packages)
set(expected dgnfilter-dev_@VERSION@_i386.deb dgnfilter_@VERSION@_i386.deb
             libdgntoolkit0_@VERSION@_i386.deb)
list(TRANSFORM expected REPLACE "@VERSION@" "${VERSION}")
if(NOT packages STREQUAL expected)
  message(FATAL_ERROR "cpack made ${packages}, not ${expected}")
endif()

# What each package holds, and what it must.
set(must_hold
  "libdgntoolkit0: ./usr/lib/i386-linux-gnu/libdgntoolkit.so.0.1.0 ./usr/lib/i386-linux-gnu/libdgntoolkit.so.0 ./usr/lib/i386-linux-gnu/dgntoolkit/libdgnpainter.so ./usr/share/doc/libdgntoolkit0/copyright ./usr/share/doc/libdgntoolkit0/changelog.gz"
  "dgnfilter: ./usr/bin/dgnconv ./usr/lib/i386-linux-gnu/dgnfilter/libdgnfilter.so ./usr/share/man/man1/dgnconv.1.gz ./usr/share/bash-completion/completions/dgnconv ./usr/share/doc/dgnfilter/copyright"
  "dgnfilter-dev: ./usr/lib/i386-linux-gnu/libdgntoolkit.so ./usr/lib/i386-linux-gnu/pkgconfig/dgnfilter.pc ./usr/include/dgnfilter/interface/exports.h ./usr/share/doc/dgnfilter-dev/copyright")
foreach(rule IN LISTS must_hold)
  string(REGEX REPLACE ":.*$" "" package "${rule}")
  string(REGEX REPLACE "^[^:]*: *" "" paths "${rule}")
  separate_arguments(paths)
  run(dpkg-deb --contents ${OUTPUT}/${package}_${VERSION}_i386.deb)
  foreach(path IN LISTS paths)
    string(REGEX REPLACE "([][+.*()^$])" "\\\\\\1" pattern "${path}")
    if(NOT out MATCHES " ${pattern}( |\n)")
      message(FATAL_ERROR "${package} lacks ${path}:\n${out}")
    endif()
  endforeach()
endforeach()
run(dpkg-deb --field ${OUTPUT}/dgnfilter_${VERSION}_i386.deb Depends)
if(NOT out MATCHES "libdgntoolkit0 \\(= ${VERSION}\\)" OR NOT out MATCHES "libc6 \\(>= ")
  message(FATAL_ERROR "dgnfilter depends on: ${out}")
endif()

# Installed together in a root of their own, the programs find one another by relative paths.
foreach(package IN LISTS packages)
  run(dpkg-deb --extract ${OUTPUT}/${package} ${OUTPUT}/root)
endforeach()
run(${OUTPUT}/root/usr/bin/dgnconv info ${DESIGN})
if(NOT out MATCHES "format +DGN version 7")
  message(FATAL_ERROR "the packaged dgnconv's info:\n${out}")
endif()
# Painting loads the toolkit's painter from its folder beside the toolkit.
run(${OUTPUT}/root/usr/bin/dgnconv render ${DESIGN} -o ${OUTPUT}/picture.png -q)
file(READ ${OUTPUT}/picture.png head LIMIT 4 HEX)
if(NOT head STREQUAL "89504e47")
  message(FATAL_ERROR "the packaged dgnconv wrote no PNG")
endif()
run(gzip -dc ${OUTPUT}/root/usr/share/man/man1/dgnconv.1.gz)
foreach(command info dump render)
  if(NOT out MATCHES "\n\\.SS ${command}\n")
    message(FATAL_ERROR "the manual page has no section for ${command}")
  endif()
endforeach()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("lintian is not installed: the packages were not checked by it (SKIPPED)")
  return()
endif()
# cpack writes the ldconfig call into the library's postinst and postrm itself, beside the
# package's ldconfig trigger: the one warning lintian may give.
set(explained "W: libdgntoolkit0: maintscript-calls-ldconfig \\[post(inst|rm)\\]")
file(GLOB debs ${OUTPUT}/*.deb)
execute_process(COMMAND ${LINTIAN} --pedantic --display-info ${debs} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" findings "${out}")
set(unexplained "")
foreach(finding IN LISTS findings)
  string(STRIP "${finding}" finding)
  if(NOT finding MATCHES "^${explained}$")
    string(APPEND unexplained "${finding}\n")
  endif()
endforeach()
if(NOT unexplained STREQUAL "" OR NOT status MATCHES "^[01]$")
  message(FATAL_ERROR "lintian (exit ${status}):\n${unexplained}${err}")
endif()
