/*
 * Redraws a one-line progress bar in place, keeping only the last percentage drawn between calls.
 */
#include "tool/progress.h"

namespace quorvel {

void ProgressBar::update(std::size_t done, std::size_t total)
{
    int percent = total ? (int)((double)done * 100.0 / (double)total) : 100;
    if (percent > 100)
        percent = 100;
    if (percent == shown_)
        return;
    shown_ = percent;
    constexpr int kWidth = 40;
    int filled = percent * kWidth / 100;
    out_ << '\r' << label_ << " [" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] ";
    out_.width(3);
    out_ << percent << "%" << std::flush;
}

void ProgressBar::finish()
{
    // The 48 blanks beyond the label cover the bar's fixed part: 2 + 40 + 2 for the frame and 3 +
    // 1 for the percentage.
    if (shown_ >= 0)
        out_ << '\r' << std::string(label_.size() + 48, ' ') << '\r' << std::flush;
    shown_ = -1;
}

}  // namespace quorvel
