// The setup program that this build of the tool carries: build/win/setup.exe, taken in
// at link time (embedded_stub.S), so a package and its stub always come from one build.
#ifndef QUORVEL_TOOL_EMBEDDED_STUB_H
#define QUORVEL_TOOL_EMBEDDED_STUB_H

#include <cstdint>
#include <vector>

extern "C" const unsigned char qv_embedded_stub[];
extern "C" const unsigned char qv_embedded_stub_end[];

namespace quorvel {

inline std::vector<std::uint8_t> embedded_stub()
{
    return std::vector<std::uint8_t>(qv_embedded_stub, qv_embedded_stub_end);
}

}  // namespace quorvel

#endif
