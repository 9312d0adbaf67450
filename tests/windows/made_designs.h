// Designs the host test makes with the DGN builder, beside the sample files: between them
// every element kind, both layouts, the line styles and weights, a colour table, and texts in
// every justification and at an angle.
#pragma once

#include <filesystem>
#include <vector>

// Writes the designs into `folder` and returns their paths.
std::vector<std::filesystem::path> writeMadeDesigns(const std::filesystem::path& folder);
