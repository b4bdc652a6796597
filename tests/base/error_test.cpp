/*
 * Checks how showError turns its arguments into message text. Each call goes through the scripted
 * platform, which logs caption and text, and the test then reads the log by index in call order.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scripted_platform.h"

namespace {

class ShowError : public ::testing::Test {
 protected:
  void SetUp() override { platform = scriptedPlatform(); }
  ScriptedPlatformState& script() { return scriptedState(); }
};

TEST_F(ShowError, ShowErrorFormatsOnlyTextsWithPlaceholdersAndCutsAt255) {
  showError("D3D ERROR", "create D3D failed");
  showError("A", "%d%% of %s", 50, "it");
  showError("B", "100%% sure");    // has a placeholder: formatted
  showError("C", "a\\b %s", "c");  // a backslash also formats
  // 400 characters exceed the 255 kept, so the plain copy (message 4) and the formatted path
  // (message 5) must each cut the text.
  std::string longText(400, 'x');
  showError("D", longText.c_str());  // copied, cut to the buffer
  showError("E", "%s", longText.c_str());
  ASSERT_EQ(script().messageCount, 6);
  EXPECT_STREQ(script().messages[0].caption, "D3D ERROR");
  EXPECT_STREQ(script().messages[0].text, "create D3D failed");
  EXPECT_STREQ(script().messages[1].text, "50% of it");
  EXPECT_STREQ(script().messages[2].text, "100% sure");
  EXPECT_STREQ(script().messages[3].text, "a\\b c");
  EXPECT_EQ(std::string(script().messages[4].text), std::string(255, 'x'));
  EXPECT_EQ(std::string(script().messages[5].text), std::string(255, 'x'));
}

}  // namespace
