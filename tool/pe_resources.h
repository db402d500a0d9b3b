// The resources of a PE image, read in place: where the bytes of one resource lie in the
// file, so that a build can put the product's icon into its copy of the stub without
// moving anything (the images keep their sizes, so every offset and STUB_SIZE stay).
#ifndef QUORVEL_TOOL_PE_RESOURCES_H
#define QUORVEL_TOOL_PE_RESOURCES_H

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

constexpr std::uint32_t kResourceIcon = 3;        // RT_ICON: one image of an icon
constexpr std::uint32_t kResourceGroupIcon = 14;  // RT_GROUP_ICON: the icon's directory

struct ResourceSpan {
    std::uint32_t id = 0;
    std::size_t offset = 0;  // in the file
    std::size_t size = 0;
};

// Every resource of `type` named by a number, in the order of the directory (first
// language of each). False with a reason when the image or its resource directory is
// damaged: every offset read is checked against the file.
bool find_resources(const std::vector<std::uint8_t> &image, std::uint32_t type, std::vector<ResourceSpan> *out,
                    std::string *why);

}  // namespace quorvel

#endif
