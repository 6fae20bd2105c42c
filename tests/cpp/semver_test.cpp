/*
 * Tests `parseSemVer` on three dot-separated numbers with an optional "-" pre-release and "+"
 * build part, and checks that each refusal names the text it refused.
 */
#include <gtest/gtest.h>

#include "core/semver.hpp"

namespace pixlore {
namespace {

TEST(SemVer, ParsesTheProgramsVersion) {
  const Result<SemVer> version = parseSemVer("0.3.1");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 0u);
  EXPECT_EQ(version->minor, 3u);
  EXPECT_EQ(version->patch, 1u);

  const Result<SemVer> full = parseSemVer("1.20.3-rc.1+build.5");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->preRelease, "rc.1");
  EXPECT_EQ(full->build, "build.5");
}

// Refused: missing or extra parts, a prefix or space, leading zeros in numbers ("01.3.1",
// pre-release "01"), empty identifiers, and a "-" or "+" with nothing after it.
TEST(SemVer, RejectsMalformedText) {
  for (const char* text : {"", "0.3", "0.3.1.0", "v0.3.1", "01.3.1", "0.3.x", "0.3.1-", "0.3.1+",
                           "0.3.1-01", "0.3.1-a..b", " 0.3.1", "0.3.-1"}) {
    const Result<SemVer> version = parseSemVer(text);
    EXPECT_FALSE(version) << text;
    // The error message must quote the rejected text. For "" this holds trivially, since `find` on
    // an empty string returns 0.
    if (!version) EXPECT_NE(version.error().message.find(text), std::string::npos);
  }
}

}  // namespace
}  // namespace pixlore
