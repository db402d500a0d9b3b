// The package image of a project: the header (bitmap blocks, requirements, texts, default
// folder) and the install script, byte for byte as setup reads them.
#ifndef QUORVEL_TOOL_IMAGE_H
#define QUORVEL_TOOL_IMAGE_H

#include <cstdint>
#include <vector>

#include "tool/diag.h"
#include "tool/project_data.h"

namespace quorvel {

// Reads the packaged files and lays out the image. Fails (with a message in `diag`) only
// when a file cannot be read or changed size since the project was loaded.
bool build_image(const Project &p, std::vector<std::uint8_t> *image, Diag &diag);

// The offset of the install script inside an image built from `p`.
std::size_t script_offset(const Project &p);

// The byte size of the image that build_image would lay out, counted by the same writer
// without reading the packaged files.
std::uint64_t image_size(const Project &p);

}  // namespace quorvel

#endif
