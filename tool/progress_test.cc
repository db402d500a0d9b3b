// The progress bar: drawn once per percent, cleared at the end.
#include "tool/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorvel {
namespace {

TEST(Progress, OncePerPercentThenCleared)
{
    std::ostringstream out;
    ProgressBar bar(out, "packing");
    bar.update(0, 200);
    bar.update(1, 200);  // still 0 %: not drawn again
    EXPECT_EQ(out.str(), "\rpacking [" + std::string(40, ' ') + "]   0%");
    bar.update(100, 200);
    EXPECT_EQ(out.str().substr(out.str().rfind('\r')), "\rpacking [" + std::string(20, '#') + std::string(20, ' ') +
                                                           "]  50%");
    bar.update(300, 200);  // past the end shows 100 %
    EXPECT_EQ(out.str().substr(out.str().rfind('\r')), "\rpacking [" + std::string(40, '#') + "] 100%");
    bar.finish();
    EXPECT_EQ(out.str().substr(out.str().size() - 57), "\r" + std::string(7 + 48, ' ') + "\r");
    std::ostringstream none;
    ProgressBar unused(none, "x");
    unused.finish();
    EXPECT_EQ(none.str(), "");  // nothing drawn, nothing to clear
}

}  // namespace
}  // namespace quorvel
