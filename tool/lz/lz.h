// Encoder of the compressed stream that the stub's decoder (setup/startup/unpack.cpp)
// reads: the bare stream, from its first literal to the end marker, without the package
// container around it.
#ifndef QUORVEL_TOOL_LZ_LZ_H
#define QUORVEL_TOOL_LZ_LZ_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvel::lz {

struct Options {
    // 1 = fast greedy parse with hash chains, 2..4 = lazy parse with deeper chains,
    // 5..9 = optimal parse with more arrivals per position as the level rises; 9 is the best.
    int level = 9;
    // Worker threads of the optimal parse; 0 = one per processor the process may run on.
    // Only the time depends on it: the stream is the same for any number.
    unsigned threads = 0;
    // Called now and then with the input bytes parsed so far and the input size; the
    // last call has done == total.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

// Largest input: the stub's decoder reports the decoded size as an int.
constexpr std::size_t kMaxInputSize = 0x7FFFFFFF;

// Compresses data[0..size) into a stream that decodes to exactly those bytes.
// Throws std::invalid_argument for size 0 (the stream always carries a first byte) or a
// level outside 1..9, and std::length_error for size > kMaxInputSize.
std::vector<std::uint8_t> compress(const std::uint8_t *data, std::size_t size,
                                   const Options &options = {});

// For a process that compresses: blocks of more than 256 KiB are then always taken from
// the system and given back when freed. By default the C library raises that bound up to
// 32 MiB after the first such free, and from then on keeps each worker thread's freed
// blocks in that thread's own pool, where no other thread reuses them: every worker then
// holds the room of the heaviest chunk it ever parsed (comctl32 with every thread: 59 MiB
// at the peak, 45 with this). Call it once, before the first compression. It also lets
// compress() keep the blocks of an input of up to 128 KiB in the heap while it is parsed
// (lz.cc, HeldHeap), where mapping each and unmapping it stalled the workers.
void give_back_freed_memory();

}  // namespace quorvel::lz

#endif
