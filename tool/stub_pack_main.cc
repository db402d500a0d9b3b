// qv_stub_pack LINKED OUTPUT: packs the data section of a program linked with
// cmake/tiny.ld (see stub_pack.h). Run by setup's build.
#include <fstream>
#include <iostream>
#include <iterator>

#include "tool/stub_pack.h"

// Exit code 2 means a wrong command line, 1 a file that could not be read, packed or written.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: qv_stub_pack LINKED OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "qv_stub_pack: cannot read " << argv[1] << "\n";
        return 1;
    }
    // An empty file gives an empty vector, which pack_stub_data refuses for its missing MZ header.
    std::vector<std::uint8_t> linked((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::uint8_t> packed;
    quorvel::StubPackStats stats;
    std::string why;
    if (!quorvel::pack_stub_data(linked, &packed, &stats, &why)) {
        std::cerr << "qv_stub_pack: " << argv[1] << ": " << why << "\n";
        return 1;
    }
    // Opened only once packing has worked, so a refused input leaves an earlier output as it was.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write((const char *)packed.data(), (std::streamsize)packed.size());
    // A failed open or write stays recorded in the stream, and flush pushes out what is buffered,
    // so this one test covers all three.
    if (!out.flush()) {
        std::cerr << "qv_stub_pack: cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cout << "-- " << argv[2] << ": data section of " << stats.data_size << " bytes packed into "
              << stats.stream_size << " (" << linked.size() << " -> " << packed.size() << " bytes)\n";
    return 0;
}
