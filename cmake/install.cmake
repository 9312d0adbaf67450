# Installing: dgnconv in bin/, the toolkit in lib/, the filter module in lib/dgnfilter/ (where
# dgnconv finds it relative to itself), the headers a host builds against in
# include/dgnfilter/, and a pkg-config file. `cpack` makes the same into a Debian package.
include(GNUInstallDirs)

set(DGN_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/dgnfilter)

# Each finds the libraries it needs relative to where it is installed.
set_target_properties(dgnconv PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
set_target_properties(dgnfilter PROPERTIES INSTALL_RPATH "$ORIGIN/..")
file(RELATIVE_PATH DGN_MODULE_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${DGN_MODULE_INSTALL_DIR})
target_compile_definitions(dgnconv_core PRIVATE DGNCONV_MODULE_DIR="${DGN_MODULE_FROM_BIN}")

install(TARGETS dgnconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS dgntoolkit LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET dgnpainter)
  # Loaded by the toolkit from its own folder on the first call that paints.
  install(TARGETS dgnpainter LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(TARGETS dgnfilter LIBRARY DESTINATION ${DGN_MODULE_INSTALL_DIR})

# What a host includes: the kernels' declarations and records, the module's interface (its
# exports, host records and result codes), the platform types they use, and the toolkit's
# host extensions.
set(DGN_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/dgnfilter)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/kernels/ DESTINATION ${DGN_HEADER_DIR}/kernels
        FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/platform/platform.h ${PROJECT_SOURCE_DIR}/platform/c_compatible.h
        DESTINATION ${DGN_HEADER_DIR}/platform)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/interface/ DESTINATION ${DGN_HEADER_DIR}/interface
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/toolkit/vkx/ DESTINATION ${DGN_HEADER_DIR}/toolkit/vkx
        FILES_MATCHING PATTERN "*.h")

# The file finds the prefix from where it lies, so that it holds for any --prefix.
file(RELATIVE_PATH DGN_PREFIX_FROM_PC /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" DGN_PREFIX_FROM_PC "${DGN_PREFIX_FROM_PC}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/dgnfilter.pc.in ${PROJECT_BINARY_DIR}/dgnfilter.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dgnfilter.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dgnfilter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "DGN version 7 (IGDS) filter module, its toolkit and the dgnconv converter")
set(CPACK_PACKAGE_CONTACT "dgnfilter developers <dgnfilter@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcairo2, libpixman-1-0, libfontconfig1, libfreetype6, libdeflate0, zlib1g, fonts-liberation2")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
