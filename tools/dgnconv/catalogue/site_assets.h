// The files every catalogue site ships, built into dgnconv from web/: the pages, their style
// and scripts, and the deep-zoom viewer with its licence.
#pragma once

#include <span>
#include <string_view>

namespace dgnconv::catalogue {

struct SiteAsset {
    std::string_view path;   // inside the site, e.g. "assets/catalogue.css"
    std::string_view bytes;
};

// Every asset, the page of a design ("design.html", which each design's folder holds as its
// index.html) among them.
std::span<const SiteAsset> siteAssets();

// The asset at `path`; throws std::logic_error when the build holds none.
std::string_view siteAsset(std::string_view path);

}  // namespace dgnconv::catalogue
