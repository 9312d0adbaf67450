# Installing: dgnconv in bin/, the toolkit in lib/<multiarch>/, the filter module in
# lib/<multiarch>/dgnfilter/ (where dgnconv finds it relative to itself), the headers a host
# builds against in include/dgnfilter/, a pkg-config file, dgnconv's manual page and bash
# completion. `cpack` makes the same into Debian packages.
#
# The libraries are i386 objects: like every i386 library of a Debian system they go to its
# multiarch folder, lib/i386-linux-gnu, under any prefix (CMAKE_INSTALL_LIBDIR names another).
if(CMAKE_LIBRARY_ARCHITECTURE AND
   (NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} OR "$CACHE{CMAKE_INSTALL_LIBDIR}" STREQUAL "lib"))
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
      "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})" FORCE)
endif()
include(GNUInstallDirs)

set(DGN_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/dgnfilter)

# The toolkit, which hosts link, has a versioned name: libdgntoolkit.so.0 (its SONAME, the
# major version) links to libdgntoolkit.so.0.1.0, and libdgntoolkit.so, for the linker, to
# both. The module keeps its plain name: a host opens it by path and calls its five exports,
# and nothing links it.
set_target_properties(dgntoolkit PROPERTIES VERSION ${PROJECT_VERSION}
                      SOVERSION ${PROJECT_VERSION_MAJOR})

# Each finds the libraries it needs relative to itself, and one search path serves where it is
# installed and where it is built (every program and library in bin/, the painter in
# bin/dgntoolkit/): the build's binaries are linked with it as they will be installed. A search
# path that is changed at installation is first padded in the build tree with empty entries,
# and each empty entry makes the loader look in the current folder.
set_target_properties(dgnconv PROPERTIES BUILD_WITH_INSTALL_RPATH ON
                      INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}:$ORIGIN")
set_target_properties(dgnfilter PROPERTIES BUILD_WITH_INSTALL_RPATH ON
                      INSTALL_RPATH "$ORIGIN/..:$ORIGIN")
if(TARGET dgnpainter)
  set_target_properties(dgnpainter PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN/..")
endif()
file(RELATIVE_PATH DGN_MODULE_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${DGN_MODULE_INSTALL_DIR})
target_compile_definitions(dgnconv_core PRIVATE DGNCONV_MODULE_DIR="${DGN_MODULE_FROM_BIN}")

# Three parts, each a Debian package: the toolkit library (libdgntoolkit0), dgnconv with the
# module (dgnfilter), and what a host builds with (dgnfilter-dev).
install(TARGETS dgnconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(TARGETS dgntoolkit LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
        NAMELINK_COMPONENT development)
install(TARGETS dgnfilter LIBRARY DESTINATION ${DGN_MODULE_INSTALL_DIR} COMPONENT tools)
if(TARGET dgnpainter)
  # The toolkit's painter, a private library of the toolkit's that it loads from the folder
  # dgntoolkit/ beside itself on the first call that paints (as in the build tree).
  install(TARGETS dgnpainter LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/dgntoolkit
          COMPONENT library)
endif()

# What a host includes: the kernels' declarations and records, the module's interface (its
# exports, host records and result codes), the platform types they use, and the toolkit's
# host extensions.
set(DGN_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/dgnfilter)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/kernels/ DESTINATION ${DGN_HEADER_DIR}/kernels
        COMPONENT development FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/platform/platform.h ${PROJECT_SOURCE_DIR}/platform/c_compatible.h
        DESTINATION ${DGN_HEADER_DIR}/platform COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/interface/ DESTINATION ${DGN_HEADER_DIR}/interface
        COMPONENT development FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/toolkit/vkx/ DESTINATION ${DGN_HEADER_DIR}/toolkit/vkx
        COMPONENT development FILES_MATCHING PATTERN "*.h")

# The file finds the prefix from where it lies, so that it holds for any --prefix.
file(RELATIVE_PATH DGN_PREFIX_FROM_PC /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" DGN_PREFIX_FROM_PC "${DGN_PREFIX_FROM_PC}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/dgnfilter.pc.in ${PROJECT_BINARY_DIR}/dgnfilter.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dgnfilter.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# dgnconv's manual page, written from its own help once it is built, and its bash completion.
find_program(DGN_GZIP gzip REQUIRED)
set(manual ${PROJECT_BINARY_DIR}/man/dgnconv.1)
add_custom_command(OUTPUT ${manual}.gz
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:dgnconv> -DVERSION=${PROJECT_VERSION}
          -DMODULE_DIR=${DGN_MODULE_INSTALL_DIR} -DOUTPUT=${manual}
          -P ${PROJECT_SOURCE_DIR}/tools/dgnconv/manual.cmake
  COMMAND ${DGN_GZIP} -9nf ${manual}
  DEPENDS dgnconv dgnfilter ${PROJECT_SOURCE_DIR}/tools/dgnconv/manual.cmake
  COMMENT "Writing dgnconv(1) from dgnconv --help" VERBATIM)
add_custom_target(dgnconv_manual ALL DEPENDS ${manual}.gz)
install(FILES ${manual}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/tools/dgnconv/dgnconv.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME dgnconv
        COMPONENT tools)

# Each package's copyright and changelog, in its folder of share/doc/. The changelog's first
# entry is this version's.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^dgnfilter \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "${changelog} begins with \"${changelog_top}\": add an entry for ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${changelog} ${PROJECT_BINARY_DIR}/doc/changelog
  COMMAND ${DGN_GZIP} -9nf ${PROJECT_BINARY_DIR}/doc/changelog
  DEPENDS ${changelog} VERBATIM)
add_custom_target(dgn_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)

foreach(component_package library:libdgntoolkit0 tools:dgnfilter development:dgnfilter-dev)
  string(REPLACE ":" ";" pair ${component_package})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
                ${PROJECT_BINARY_DIR}/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library tools development)
set(CPACK_PACKAGE_NAME dgnfilter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "dgnfilter developers <dgnfilter@users.noreply.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SOURCE dgnfilter)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
# Dependencies on the libraries each package's programs and libraries link (libc6, libcairo2,
# ...), as dpkg-shlibdeps finds them; between the packages, on this same version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit that dgnconv and the module link is this build's own, in the library package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_MULTIARCH same)
# The shlibs file tells dpkg-shlibdeps of other packages which package gives libdgntoolkit.so.0;
# the trigger has ldconfig bring the library's links up to date.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
"imaging and vector toolkit of the DGN version 7 filter
The toolkit that the dgnfilter module paints with and that hosts of the module
link: an imaging kernel (memory, files, 24-bit bitmaps, device contexts) and a
vector kernel that keeps drawings and paints them with cairo, on several
threads for large pictures, or exports them as SVG and PDF pages.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_TOOLS_DEPENDS library)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS fonts-liberation2)
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
"DGN version 7 (IGDS) design file filter and the dgnconv converter
A filter module that reads DGN version 7 design files (lines, line strings,
shapes, curves, ellipses, arcs, texts and shared cells) into a vector drawing,
or paints the drawing into a 24-bit raster image that it hands to its host row
by row.
.
dgnconv, its command-line host, reports what a design holds, lists its
objects, and renders designs to PNG, SVG or PDF, many at once, each in a worker
process of its own and within a time bound.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_MULTIARCH same)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library tools)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"development files for hosts of the DGN version 7 filter
The headers that a host of the dgnfilter module builds against, in C or C++
(the module's exports, the records it exchanges with its host, its result
codes and the toolkit's kernels and host extensions), the toolkit's link
library and a pkg-config file, dgnfilter, that gives the flags and the
module's folder.")
include(CPack)
