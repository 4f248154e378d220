/*
 * Checks how the text of a statistics expression becomes a tree of aggregates and arithmetic, and
 * which texts are refused. Most tests go through one helper that turns either result into a
 * string, so that a table can pair each text with its expected tree or with its error code and
 * prompt.
 */
#include <gtest/gtest.h>

#include "describe.h"

namespace kvo::testing {
namespace {

std::string Outcome(std::string_view text, Charset charset = kNoCharset) {
  // The error is read from shared state, so it is cleared first to keep an earlier case from
  // showing through.
  Y_ClearError();
  const std::unique_ptr<AggregateNode> tree = AggregateExprCompile(text, charset);
  if (!tree) return "E" + std::to_string(static_cast<int>(LastError())) + " " + LastPrompt();
  return Describe(*tree);
}

TEST(StatisticsExpr, ReadsArithmeticOverAggregates) {
  // Trees read operator first: 2 * 3 % 4 groups from the left as (% (* 2 3) 4). Two minus signs
  // cancel, and an empty item between commas is dropped.
  const std::pair<std::string, std::string> cases[] = {
      {"", "COUNT()"},
      {"  ", "COUNT()"},
      {"*", "COUNT()"},
      {"COUNT(*)", "COUNT()"},
      {"count( * )", "COUNT()"},
      {"SUM(price) / COUNT(*)", "(/ SUM(price) COUNT())"},
      {"AVG(a), MAX(b)", "(, AVG(a) MAX(b))"},
      {"AVG(a),, MAX(b)", "(, AVG(a) MAX(b))"},
      {"- -SUM(a)", "SUM(a)"},
      {"-SUM(a)", "-SUM(a)"},
      {"+-+MIN( a )", "-MIN(a)"},
      {"sum(a)", "SUM(a)"},
      {"1 + 2 * 3 % 4 - 5", "(- (+ 1 (% (* 2 3) 4)) 5)"},
      {"(1 + 2) * [3]", "(* (+ 1 2) 3)"},
      {"-(1 + 2)", "-(+ 1 2)"},
      {"1.5", "1.5"},
      {std::string(59, '0') + "7", "7"},
      {"SUM(\xE4\xB8\xAD)", "SUM(\xE4\xB8\xAD)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Outcome(text), expected) << text;
}

TEST(StatisticsExpr, RefusesMalformedText) {
  // The prompt starts at the part that is refused, and is empty when the text ran out, as after "1
  // +". One literal is split because the b would be read as a hex digit of the escape before it.
  const std::pair<std::string, std::string> cases[] = {
      {"1.5.2", "E18501 1.5.2"},
      {std::string(61, '9'), "E18501 " + std::string(61, '9')},
      {"1e5", "E18501 1e5"},
      {"price", "E18501 price"},
      {"1 +", "E18579 "},
      {"1 ,", "E18579 "},
      {"(AVG(a), MAX(b))", "E18502 , MAX(b))"},
      {"COUNT(a)", "E18514 COUNT(a)"},
      {"SUM(*)", "E18514 SUM(*)"},
      {"SUM()", "E18514 SUM()"},
      {"SUM (a)", "E18514 SUM (a)"},
      {"SUM(a", "E18514 SUM(a"},
      {"(SUM(a)", "E18563 "},
      {"SUM(a))", "E18563 )"},
      {"SUM(a) MAX(b)", "E18578 MAX(b)"},
      {"SUM(a) (1)", "E18578 (1)"},
      {"(1 2)", "E18578 2)"},
      {"SUM(a\tb)", "E18514 SUM(a\tb)"},
      {"SUM(a\x01"
       "b)",
       "E18556 \x01"
       "b)"},
      {"* 2", "E18578 2"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Outcome(text), expected) << text;
}

TEST(StatisticsExpr, StepsOverWholeCharacters) {
  // Their trail byte is ']', which closes a bracket only where it is no trail byte.
  EXPECT_EQ(Outcome("SUM(\x81\x5D)", Y_CHARSET_GB18030), "SUM(\xE4\xB9\x9A)");
  EXPECT_EQ(Outcome("SUM(\xA5\x5D)", Y_CHARSET_BIG5), "SUM(\xE5\x8C\x85)");
  // 0x81 begins no UTF-8 character, so here 0x5D is a plain ] and the aggregate is refused.
  EXPECT_EQ(Outcome("SUM(\x81\x5D)", Y_CHARSET_UTF8), "E18514 SUM(\x81])");
}

TEST(StatisticsExpr, NoExpressionOverflowsASmallStack) {
  RunOnStack(kSmallStack, [] {
    std::string chain = "1";
    for (int i = 0; i < 100'000; ++i) chain += " + SUM(a)";
    EXPECT_EQ(Outcome(chain).substr(0, 6), "E18522");
    EXPECT_EQ(Outcome(std::string(100'000, '-') + "1").substr(0, 6), "E18522");
    EXPECT_EQ(Outcome(std::string(129, '(') + "1" + std::string(129, ')')).substr(0, 6), "E18522");

    std::string nested = std::string(128, '(') + "1" + std::string(128, ')');
    EXPECT_EQ(Outcome(nested), "1");
    // The walk over this tree of 300 operators, and its release, also run on the small stack.
    std::string fits = "1";
    for (int i = 0; i < 300; ++i) fits += " * 2";
    const std::unique_ptr<AggregateNode> tree = AggregateExprCompile(fits, kNoCharset);
    ASSERT_TRUE(tree);
    EXPECT_FALSE(AggregateExprHasColumn(*tree));
  });
}

TEST(StatisticsExpr, TellsWhetherAColumnIsInvolved) {
  // AVG sits under a minus and after a comma, so the answer has to come from the whole tree.
  for (const auto& [text, has_column] : {std::pair{"COUNT(*) * 2", false}, {"1, -AVG(x)", true}}) {
    const std::unique_ptr<AggregateNode> tree = AggregateExprCompile(text, kNoCharset);
    ASSERT_TRUE(tree);
    EXPECT_EQ(AggregateExprHasColumn(*tree), has_column) << text;
  }
}

}  // namespace
}  // namespace kvo::testing
