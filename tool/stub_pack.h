// The last step of setup's build: its data section (texts, tables, variables; see
// cmake/tiny.ld) is compressed with the package stream's own encoder, the stream is
// appended to the last section, .rsrc, behind the byte count that ends it, and the data
// section becomes one that takes no bytes in the file. setup's start-up (start.cpp)
// decodes it in place with the decoder it already carries. Code is never touched.
#ifndef QUORVEL_TOOL_STUB_PACK_H
#define QUORVEL_TOOL_STUB_PACK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

struct StubPackStats {
    std::size_t data_size = 0;    // bytes of the data section
    std::size_t stream_size = 0;  // bytes of its stream
};

// `linked` is the program as ld wrote it. False with the reason for a file that is not
// laid out as cmake/tiny.ld lays it out (sections .text, .data, .rsrc; .rsrc last in
// the file and in memory, ending in a zero byte count), or that was packed already.
bool pack_stub_data(const std::vector<std::uint8_t> &linked, std::vector<std::uint8_t> *packed,
                    StubPackStats *stats, std::string *why);

}  // namespace quorvel

#endif
