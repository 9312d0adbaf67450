# The files of a catalogue site, built into dgnconv: the pages of web/ and the deep-zoom viewer
# that `npm ci` in web/ (scripts/setup) vendors from its package, with its licence.
set(web ${PROJECT_SOURCE_DIR}/web)
set(viewer ${web}/node_modules/openseadragon)
if(NOT EXISTS ${viewer}/build/openseadragon/openseadragon.min.js)
  message(FATAL_ERROR "The catalogue's viewer is missing from ${viewer}: run scripts/setup "
                      "(or `npm ci` in ${web})")
endif()
set(pairs
  "index.html=${web}/src/index.html"
  "design.html=${web}/src/design.html"
  "assets/catalogue.css=${web}/src/catalogue.css"
  "assets/icon.svg=${web}/src/icon.svg"
  "assets/common.js=${web}/src/common.js"
  "assets/index-page.js=${web}/src/index-page.js"
  "assets/design-page.js=${web}/src/design-page.js"
  "assets/openseadragon/openseadragon.min.js=${viewer}/build/openseadragon/openseadragon.min.js"
  "assets/openseadragon/LICENSE.txt=${viewer}/LICENSE.txt")
set(files "")
foreach(pair IN LISTS pairs)
  string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
  list(APPEND files ${file})
endforeach()
list(JOIN pairs "|" joined)
set(DGN_SITE_ASSETS_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/site_assets.cpp)
add_custom_command(OUTPUT ${DGN_SITE_ASSETS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${DGN_SITE_ASSETS_SOURCE} "-DFILES=${joined}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/embed_assets.cmake
  DEPENDS ${files} ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/embed_assets.cmake
  COMMENT "Building the catalogue site's files into dgnconv"
  VERBATIM)
