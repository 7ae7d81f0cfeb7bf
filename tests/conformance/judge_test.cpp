// The verdict on a case: a mismatch fails unless marked known for the backend; a case marked
// known that conforms fails too, so that stale markers are noticed.
#include <gtest/gtest-spi.h>

#include "tests/conformance/conformance_driver.h"

namespace conformance {
namespace {

TEST(ConformanceJudge, KnownDifferencesAreCheckedNotSkipped) {
  struct Row {
    const char* name;
    bool conforms;
    Known known;
    bool fails;
    const char* says;  // part of the failure's message
  };
  const Row rows[] = {
      {"conforms", true, Known::None(), false, ""},
      {"differs", false, Known::None(), true, "got 2, expected 1"},
      {"a known difference", false, Known::OnWine("the reason"), false, ""},
      {"differs, known elsewhere only", false, Known::OnEmulator("reason"), true, "got 2"},
      {"marked known but conforms", true, Known::OnWine("the reason"), true,
       "(the reason) but conforms now"},
  };
  for (const Row& row : rows) {
    Check check;
    check.equal("value", row.conforms ? 1 : 2, 1);
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      Judge(row.name, check, row.known, Backend::Wine);
    }
    ASSERT_EQ(results.size(), row.fails ? 1 : 0) << row.name;
    if (row.fails) {
      EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find(row.says),
                std::string::npos)
          << row.name << ": " << results.GetTestPartResult(0).message();
    }
  }
}

}  // namespace
}  // namespace conformance
