/*
 * Stores answers, takes them back by path and checks that each can be fetched once. hold returns a
 * fresh path under a common prefix, take removes what it returns, and clear drops the rest.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/held_answers.h"
#include "util/text.h"

namespace md::shell {
namespace {

// Each answer is served once, at its own path, and none outlives its page.
TEST(HeldAnswers, EachAnswerIsTakenOnceAtItsOwnPathAndClearLetsAllGo) {
  HeldAnswers held;
  const std::string first = held.hold(std::string(2 * 1024 * 1024, 'a'));
  const std::string second = held.hold("second");
  EXPECT_NE(first, second);
  EXPECT_TRUE(starts_with(first, kHeldAnswerPrefix)) << first;
  EXPECT_GT(first.size(), kHeldAnswerPrefix.size() + 30) << "a guessable token: " << first;

  EXPECT_EQ(held.take(second), "second");
  EXPECT_EQ(held.take(second), std::nullopt);
  // The bare prefix and a foreign path match nothing and do not disturb the first answer, still
  // held below.
  EXPECT_EQ(held.take(std::string(kHeldAnswerPrefix)), std::nullopt);
  EXPECT_EQ(held.take("/index.html"), std::nullopt);
  EXPECT_EQ(held.size(), 1u);

  held.hold("third");
  held.clear();
  EXPECT_EQ(held.size(), 0u);
  // A path handed out before clear is dead afterwards.
  EXPECT_EQ(held.take(first), std::nullopt);
}

}  // namespace
}  // namespace md::shell
