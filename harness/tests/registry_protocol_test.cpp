#include "harness/registry_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/platform_constants.h"
#include "harness/testing/recording_platform.h"

namespace harness {
namespace {

TEST(SetRegistryDword, CreatesOrOpensWritesLittleEndianAndClosesOnEveryOutcome) {
  // Reserved 0, an empty class, no options, write access, no security: nothing more shows.
  const std::string create = "RegCreateKeyExW HKLM System\\State\\Corvane\\Plenwick";
  // Four bytes of type REG_DWORD, little-endian (04 03 02 01), reserved 0, on the key just made.
  const std::string set = "RegSetValueExW System\\State\\Corvane\\Plenwick SimpleTest=16909060";
  const std::string close = "RegCloseKey System\\State\\Corvane\\Plenwick";
  struct Case {
    const char* name;
    std::int32_t createResult, setResult;
    bool stored;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"stored", ERROR_SUCCESS, ERROR_SUCCESS, true, {create, set, close}},
      {"key cannot be created", 5, ERROR_SUCCESS, false, {create}},
      {"value cannot be set", ERROR_SUCCESS, 5, false, {create, set, close}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPlatform os;
    os.createKeyError = c.createResult;
    os.setValueError = c.setResult;
    EXPECT_EQ(SetRegistryDword(RootLocalMachine(), kPlenwickKey, kSimpleTestValue, 0x01020304u),
              c.stored);
    EXPECT_EQ(os.calls(), c.calls);
    const auto key = os.dwords.find("System\\State\\Corvane\\Plenwick");
    EXPECT_EQ(key != os.dwords.end() && key->second.contains("SimpleTest"), c.stored);
  }
}

}  // namespace
}  // namespace harness
