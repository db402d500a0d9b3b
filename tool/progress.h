#ifndef QUORVEL_TOOL_PROGRESS_H
#define QUORVEL_TOOL_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace quorvel {

// A one-line bar redrawn in place, "compressing [#####     ]  50%", at most once per
// percent; finish() clears the line.
class ProgressBar {
public:
    ProgressBar(std::ostream &out, std::string label) : out_(out), label_(std::move(label)) {}
    void update(std::size_t done, std::size_t total);
    void finish();

private:
    std::ostream &out_;
    std::string label_;
    int shown_ = -1;
};

}  // namespace quorvel

#endif
