# Writes OUTPUT, a C++ source holding each of FILES ("site-path=file" pairs joined by "|") as
# a SiteAsset of site_assets.h.
#
#   cmake -DOUTPUT=<file.cpp> "-DFILES=a=b|c=d" -P embed_assets.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" FILES "${FILES}")
set(arrays "")
set(table "")
set(index 0)
foreach(pair IN LISTS FILES)
  string(REGEX REPLACE "=.*$" "" name "${pair}")
  string(REGEX REPLACE "^[^=]*=" "" file "${pair}")
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "const char asset${index}[] = {${bytes}'\\0'};\n")
  string(APPEND table "    {\"${name}\", {asset${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.new" "// Made by embed_assets.cmake from web/; not to be edited.
#include \"tools/dgnconv/catalogue/site_assets.h\"

#include <stdexcept>
#include <string>

namespace dgnconv::catalogue {

namespace {

${arrays}
const SiteAsset kAssets[] = {
${table}};

}  // namespace

std::span<const SiteAsset> siteAssets()
{
    return kAssets;
}

std::string_view siteAsset(std::string_view path)
{
    for (const SiteAsset& asset : kAssets)
        if (asset.path == path)
            return asset.bytes;
    throw std::logic_error(\"dgnconv was built without the site's \" + std::string(path));
}

}  // namespace dgnconv::catalogue
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
