#include "harness/handset_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "harness/platform_constants.h"

namespace harness {
namespace {

// Keys by path, values by key and name: DWORDs, strings (stored as given, terminator or not)
// and one value of another type.
class MemoryStore final : public RegistryStore {
 public:
  std::map<std::u16string, std::map<std::u16string, StoredValue>> keys;
  std::map<std::u16string, std::u16string> texts;  // the strings' storage
  int writes = 0;

  bool keyExists(std::u16string_view path) override { return keys.count(std::u16string(path)); }
  std::int32_t read(std::u16string_view path, std::u16string_view name,
                    StoredValue* value) override {
    const auto key = keys.find(std::u16string(path));
    if (key == keys.end()) return ERROR_FILE_NOT_FOUND;
    const auto found = key->second.find(std::u16string(name));
    if (found == key->second.end()) return ERROR_FILE_NOT_FOUND;
    *value = found->second;
    return ERROR_SUCCESS;
  }
  std::int32_t setDword(std::u16string_view path, std::u16string_view name,
                        std::uint32_t value) override {
    ++writes;
    StoredValue v;
    v.kind = StoredValue::Kind::Dword;
    v.dword = value;
    keys[std::u16string(path)][std::u16string(name)] = v;
    return ERROR_SUCCESS;
  }
};

class HandsetRulesTest : public ::testing::Test {
 protected:
  HandsetRulesTest() {
    StoredValue dword;
    dword.kind = StoredValue::Kind::Dword;
    dword.dword = 0x0B;
    StoredValue text;
    text.kind = StoredValue::Kind::String;
    text.text = u"keypad";
    store.keys[u"HKEY_LOCAL_MACHINE\\Drivers"] = {
        {u"Country", dword}, {u"Name", text}, {u"Blob", StoredValue{}}};
    store.keys[u"HKEY_LOCAL_MACHINE\\Empty"] = {};
  }
  MemoryStore store;
};

TEST_F(HandsetRulesTest, GetDwordReadsOnlyDwordsAndLeavesTheDestinationOnFailure) {
  struct Case {
    std::u16string_view path, name;
    std::int32_t result;
    std::uint32_t after;
  };
  const Case cases[] = {
      {u"HKEY_LOCAL_MACHINE\\Drivers", u"Country", ERROR_SUCCESS, 0x0B},
      {u"HKEY_LOCAL_MACHINE\\Drivers", u"Name", ERROR_INVALID_PARAMETER, 7},
      {u"HKEY_LOCAL_MACHINE\\Drivers", u"Blob", ERROR_INVALID_PARAMETER, 7},
      {u"HKEY_LOCAL_MACHINE\\Drivers", u"Missing", ERROR_FILE_NOT_FOUND, 7},
      {u"HKEY_LOCAL_MACHINE\\Nowhere", u"Country", ERROR_FILE_NOT_FOUND, 7},
      {u"", u"Country", ERROR_INVALID_PARAMETER, 7},  // the root was no key
  };
  for (const Case& c : cases) {
    std::uint32_t data = 7;
    EXPECT_EQ(RegistryGetDword(store, c.path, c.name, &data), c.result);
    EXPECT_EQ(data, c.after);
  }
  EXPECT_EQ(RegistryGetDword(store, u"HKEY_LOCAL_MACHINE\\Drivers", u"Country", nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(HandsetRulesTest, GetStringCopiesAtMostLengthMinusOneUnitsAndATerminator) {
  struct Case {
    std::uint32_t length;
    std::int32_t result;
    std::u16string_view after;
  };
  const Case cases[] = {
      {256, ERROR_SUCCESS, u"keypad"},
      {7, ERROR_SUCCESS, u"keypad"},
      {4, ERROR_SUCCESS, u"key"},
      {1, ERROR_SUCCESS, u""},
      {0, ERROR_INVALID_PARAMETER, u"xxxxxxxx"},
  };
  for (const Case& c : cases) {
    char16_t buffer[9] = u"xxxxxxxx";
    EXPECT_EQ(RegistryGetString(store, u"HKEY_LOCAL_MACHINE\\Drivers", u"Name", buffer, c.length),
              c.result);
    EXPECT_EQ(std::u16string_view(buffer), c.after) << c.length;
  }
  char16_t buffer[4] = u"abc";
  EXPECT_EQ(RegistryGetString(store, u"HKEY_LOCAL_MACHINE\\Drivers", u"Country", buffer, 4),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(std::u16string_view(buffer), u"abc");
}

TEST_F(HandsetRulesTest, SetDwordWritesIntoExistingKeysOnly) {
  EXPECT_EQ(RegistrySetDword(store, u"HKEY_LOCAL_MACHINE\\Empty", u"Flag", 2), ERROR_SUCCESS);
  EXPECT_EQ(store.keys[u"HKEY_LOCAL_MACHINE\\Empty"][u"Flag"].dword, 2u);
  EXPECT_EQ(RegistrySetDword(store, u"HKEY_LOCAL_MACHINE\\New", u"Flag", 2), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegistrySetDword(store, u"", u"Flag", 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(store.writes, 1);
  EXPECT_FALSE(store.keyExists(u"HKEY_LOCAL_MACHINE\\New"));
}

TEST(HandsetRules, KeyPathsJoinWithOneSeparator) {
  const std::pair<const char16_t*, std::u16string_view> cases[] = {
      {nullptr, u"HKEY_USERS"},       {u"", u"HKEY_USERS"},       {u"\\\\", u"HKEY_USERS"},
      {u"A\\B", u"HKEY_USERS\\A\\B"}, {u"\\A", u"HKEY_USERS\\A"},
  };
  std::u16string scratch;
  for (const auto& [sub, joined] : cases) {
    EXPECT_EQ(JoinKeyPath(u"HKEY_USERS", sub, scratch), joined);
  }
}

TEST(HandsetRules, ValuesDecodeLittleEndianAndTextToItsTerminator) {
  const std::uint8_t dword[] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(LittleEndianDword(dword), 0x12345678u);
  const std::uint8_t high[] = {0, 0, 0, 0x80};
  EXPECT_EQ(LittleEndianDword(high), 0x80000000u);
  const std::pair<std::basic_string<std::uint8_t>, std::u16string_view> texts[] = {
      {{'A', 0, 'B', 0}, u"AB"},
      {{'A', 0, 0, 0, 'B', 0}, u"A"},
      {{'A', 0, 0xAC, 0x20, 'C'}, u"A\u20AC"},  // an odd last byte is no unit
      {{}, u""},
  };
  std::u16string text = u"old";
  for (const auto& [bytes, decoded] : texts) {
    DecodeRegistryText(bytes.data(), bytes.size(), text);
    EXPECT_EQ(text, decoded);
  }
}

TEST(HandsetRules, RootKeysAreTheHandsetsFour) {
  EXPECT_TRUE(IsRootKey(0x80000000u));
  EXPECT_TRUE(IsRootKey(0x80000003u));
  EXPECT_FALSE(IsRootKey(0x80000004u));
  EXPECT_FALSE(IsRootKey(0x80000005u));
  EXPECT_FALSE(IsRootKey(0x7FFFFFFFu));
}

TEST(HandsetRules, ShellBarsFollowFullScreenShowWindowAndTheWindowThatHidThem) {
  constexpr std::uintptr_t kDialog = 0x10;
  constexpr std::uintptr_t kOther = 0x20;
  struct Step {
    const char* what;
    void (*apply)(ShellState&);
    ShellState after;
  };
  const Step steps[] = {
      {"hide both",
       [](ShellState& s) { ApplyFullScreen(s, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON, kDialog); },
       {false, false, kDialog}},
      {"another window goes",
       [](ShellState& s) { TopLevelDestroyed(s, kOther); },
       {false, false, kDialog}},
      {"the full-screen window goes",
       [](ShellState& s) { TopLevelDestroyed(s, kDialog); },
       {true, false, 0}},
      {"input-panel button shown",
       [](ShellState& s) { ApplyFullScreen(s, kShfsShowSipButton, kDialog); },
       {true, true, 0}},
      {"task bar hidden by its window",
       [](ShellState& s) { ShowShellBar(s, ShellBar::TaskBar, false); },
       {false, true, 0}},
      {"no window hid it: nothing to bring back",
       [](ShellState& s) { TopLevelDestroyed(s, kDialog); },
       {false, true, 0}},
      {"hidden, then shown in one request",
       [](ShellState& s) { ApplyFullScreen(s, SHFS_HIDETASKBAR | SHFS_SHOWTASKBAR, kOther); },
       {true, true, 0}},
      {"button hidden by its window",
       [](ShellState& s) { ShowShellBar(s, ShellBar::SipButton, false); },
       {true, false, 0}},
  };
  ShellState shell;
  EXPECT_EQ(shell, (ShellState{true, true, 0}));
  for (const Step& step : steps) {
    step.apply(shell);
    EXPECT_EQ(shell, step.after) << step.what;
  }
}

TEST(HandsetRules, DialogsGetAMenuBarUnlessFullScreenWithoutOneIsAsked) {
  EXPECT_TRUE(DialogGetsMenuBar(0, 0));
  EXPECT_TRUE(DialogGetsMenuBar(SHIDIM_FLAGS, SHIDIF_SIPDOWN));
  EXPECT_FALSE(DialogGetsMenuBar(SHIDIM_FLAGS, SHIDIF_FULLSCREENNOMENUBAR | SHIDIF_SIPDOWN));
  EXPECT_TRUE(DialogGetsMenuBar(0, SHIDIF_FULLSCREENNOMENUBAR));  // flags not marked as given
}

}  // namespace
}  // namespace harness
