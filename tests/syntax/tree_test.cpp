/*
 * Checks the query syntax tree without a server: how text compiles into nodes, how flattening
 * joins nested operators into one node with many children, and how trees are copied and moved to
 * another character set. A compiled tree is linked by left and right; after flattening, the
 * operands are read from children. Helpers generate long chains so that depth limits can be tested
 * at their exact edge, and the heaviest cases run on a small stack. The lexer cases compare whole
 * outcomes as strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "describe.h"
#include "syntax/parser.h"

namespace kvo::testing {
namespace {

// A depth limit of 0 adds no limit of the caller's own: 100,000 ORs compile with it, though too
// many operators that cannot be joined are still refused.
std::optional<QueryTree> Compile(std::string_view text, Charset charset = kNoCharset,
                                 uint32_t depth_limit = 0) {
  Y_ClearError();
  return QueryExprCompile(text, charset, depth_limit, QuerySyntax::kFull);
}

std::string Flat(std::string_view text) {
  return QueryOutcome(text, kNoCharset, QuerySyntax::kFull, true);
}

// "w1 OP w2 OP ... w<count + 1>".
std::string Chain(size_t count, const std::string& op) {
  std::string text = "w1";
  for (size_t i = 2; i <= count + 1; ++i) text += " " + op + " w" + std::to_string(i);
  return text;
}

TEST(QueryTreeFlatten, JoinsChainsOfLikeOperators) {
  // The numbers are operator codes: 17 for *, 35 for +, 29 for -. A chain nested on the right
  // joins for * but not for -, since a record with a, b and c fails (a - b) - c but passes a - (b
  // - c). Qualified operators join only when their qualifiers agree, so SEN=1 and SEN=2 stay
  // nested.
  const std::pair<const char*, const char*> cases[] = {
      {"a * b * c * d", "(17 a b c d)"},
      {"a * b + c", "(35 (17 a b) c)"},
      {"a * (b * c) * d", "(17 a b c d)"},
      {"a AND/SEN b AND c", "(17 (19/SEN a b) c)"},
      {"(a - b) - c", "(29 a b c)"},
      {"a - (b - c)", "(29 a (29 b c))"},
      {"title = (x + y + z)", "(1 title#0 (35 x y z))"},
      {"title,body += (x + y) + z", "(35 (10 L:title,body#0 (35 x y)) z)"},
      {"a ADJ b ADJ c", "(12/POS=0 a b c)"},
      {"a AND/SEN b AND/SEN c", "(19/SEN a b c)"},
      {"a AND/SEN=1 b AND/SEN=2 c", "(19/SEN=2 (19/SEN=1 a b) c)"},
      {"a AND/x b AND/y c", "(22/y (22/x a b) c)"},
      {"a AND/x=1 b AND/x=2 c", "(22/x=2 (22/x=1 a b) c)"},
      {"a AND/x b AND/~x c", "(22/~x (22/x a b) c)"},
      {"a AND/x b AND/x c", "(22/x a b c)"},
      {"a AND/TXT b AND/TXT c", "(21/TXT/SEG>0 a b c)"},
      {"a", "a"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Flat(text), expected) << text;
}

TEST(QueryTreeFlatten, GrowsPastAThousandOperators) {
  // * binds tighter than +, so w1501 of the first chain belongs to the AND. The OR keeps w1 to
  // w1500 and takes the AND as its operand number 1501.
  std::optional<QueryTree> tree = Compile(Chain(1500, "+") + " * (" + Chain(1500, "-") + ")");
  ASSERT_TRUE(tree);
  QueryTreeFlatten(*tree);
  const QueryNode& top = *tree->top;
  ASSERT_EQ(top.children.size(), 1501u);  // the last OR operand is the AND
  EXPECT_EQ(top.children[0]->parsed.term.text, "w1");
  const QueryNode& last = *top.children.back();
  ASSERT_EQ(last.parsed.op, OperatorCode::kAnd);
  ASSERT_EQ(last.children.size(), 2u);
  EXPECT_EQ(last.children[1]->children.size(), 1501u);
  EXPECT_EQ(last.children[1]->children.back()->parsed.term.text, "w1501");
}

TEST(QueryDepth, KeepsToTheNodeDepthLimit) {
  // Eight operators reach the limit and pass; the ninth is refused, with the prompt at its right
  // operand, w10.
  EXPECT_TRUE(Compile(Chain(8, "AND"), kNoCharset, 8));
  EXPECT_FALSE(Compile(Chain(9, "AND"), kNoCharset, 8));
  EXPECT_EQ(LastError(), ErrorCode::kQueryTooDeep);
  EXPECT_EQ(LastPrompt(), "w10");

  // Parentheses have a limit of their own, 128 levels, and their own error, even where they add no
  // operator.
  EXPECT_TRUE(Compile(std::string(128, '(') + "a" + std::string(128, ')')));
  EXPECT_FALSE(Compile(std::string(129, '(') + "a" + std::string(129, ')')));
  EXPECT_EQ(LastError(), ErrorCode::kNestedTooDeep);
}

// Operators that flattening cannot join, one nested in the next.
std::string UnjoinableChain(size_t count) {
  std::string text = "w0";
  // The distances differ, as in w0 AND/SEN=1 w1 AND/SEN=2 w2, which keeps the operators apart.
  for (size_t i = 1; i <= count; ++i) {
    text += " AND/SEN=" + std::to_string(i) + " w" + std::to_string(i);
  }
  return text;
}

TEST(QueryDepth, NoQueryOverflowsASmallStack) {
  RunOnStack(kSmallStack, [] {
    // The parsed tree is 100,000 levels deep, so copying, converting, flattening and releasing it
    // must all manage without a stack frame for each level.
    std::optional<QueryTree> tree = Compile(Chain(100'000, "OR"), Y_CHARSET_UTF8);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->top->parsed.depth, 100'000u);
    QueryTree copy = QueryExprCopy(*tree);
    EXPECT_TRUE(ExprTreeChangeCharset(copy, Y_CHARSET_GB18030));
    QueryTreeFlatten(copy);
    ASSERT_EQ(copy.top->children.size(), 100'001u);
    EXPECT_EQ(copy.top->children[99'999]->parsed.term.text, "w100000");

    EXPECT_TRUE(Compile(UnjoinableChain(300)));
    EXPECT_FALSE(Compile(UnjoinableChain(100'000)));
    EXPECT_EQ(LastError(), ErrorCode::kQueryTooDeep);
    // The prompt starts at w301, the right operand of operator 301, so compiling stops at the
    // first operator past 300.
    EXPECT_TRUE(LastPrompt().starts_with("w301 AND/SEN=302 w302")) << LastPrompt().substr(0, 40);

    std::string nested;
    // * and + take turns, so no level can be joined to the next and flattening has to go down all
    // 128.
    for (int i = 0; i < 128; ++i) nested += "a" + std::to_string(i) + (i % 2 ? " + (" : " * (");
    nested += "z" + std::string(128, ')');
    std::optional<QueryTree> deep = Compile(nested);
    ASSERT_TRUE(deep);
    QueryTreeFlatten(*deep);
  });
}

TEST(QueryTree, CopiesAreIndependent) {
  std::optional<QueryTree> tree = Compile("a/title=x + LIKE(b c, 2) * title = d", Y_CHARSET_UTF8);
  ASSERT_TRUE(tree);
  const std::string before = Describe(*tree->top);
  QueryTree copy = QueryExprCopy(*tree);
  // The original is destroyed first, so the copy is described with nothing left to borrow from.
  tree.reset();
  EXPECT_EQ(Describe(*copy.top), before);
  QueryTree again = QueryExprCopy(copy);
  ASSERT_TRUE(ExprTreeChangeCharset(again, Y_CHARSET_BIG5));
  EXPECT_EQ(Describe(*copy.top), before);
}

TEST(QueryTree, ChangesCharsetAndBack) {
  // 中 and 文, in UTF-8, GB18030 and Big5.
  const std::string utf8 = "\xE4\xB8\xAD AND/\xE6\x96\x87=\xE4\xB8\xAD b + BT(\xE4\xB8\xAD)";
  std::optional<QueryTree> tree = Compile(utf8, Y_CHARSET_UTF8);
  ASSERT_TRUE(tree) << static_cast<int>(LastError()) << " " << LastPrompt();
  const std::string before = Describe(*tree->top);
  ASSERT_TRUE(ExprTreeChangeCharset(*tree, Y_CHARSET_GB18030));
  // The top node is the +, with the AND on its left and BT on its right. This reference is read
  // again after the next change, which therefore has to keep the nodes in place.
  const QueryNode& and_node = *tree->top->left;
  EXPECT_EQ(and_node.left->parsed.term.text, "\xD6\xD0");
  EXPECT_EQ(and_node.restrictions.entries[0].value.text, "\xD6\xD0");
  EXPECT_EQ(and_node.restrictions.entries[0].name, "\xE6\x96\x87");  // names stay as the catalog's
  EXPECT_EQ(tree->top->right->parsed.operand.text, "\xD6\xD0");
  ASSERT_TRUE(ExprTreeChangeCharset(*tree, Y_CHARSET_BIG5));
  EXPECT_EQ(and_node.left->parsed.term.text, "\xA4\xA4");
  ASSERT_TRUE(ExprTreeChangeCharset(*tree, Y_CHARSET_UTF8));
  EXPECT_EQ(Describe(*tree->top), before);

  // The column names of a comparison are not searched texts.
  std::optional<QueryTree> comparison = Compile("\xE6\x96\x87 = \xE4\xB8\xAD", Y_CHARSET_UTF8);
  ASSERT_TRUE(comparison);
  ASSERT_TRUE(ExprTreeChangeCharset(*comparison, Y_CHARSET_GB18030));
  EXPECT_EQ(comparison->top->left->parsed.term.text, "\xE6\x96\x87");
  EXPECT_EQ(comparison->top->right->parsed.term.text, "\xD6\xD0");
}

TEST(QueryTree, AFailedChangeOfCharsetLeavesTheTree) {
  // The emoji has no Big5 form.
  std::optional<QueryTree> tree = Compile("\xE4\xB8\xAD + \xF0\x9F\x98\x80", Y_CHARSET_UTF8);
  ASSERT_TRUE(tree);
  const std::string before = Describe(*tree->top);
  // The left operand does have a Big5 form, yet it must not stay converted when the right one
  // fails.
  EXPECT_FALSE(ExprTreeChangeCharset(*tree, Y_CHARSET_BIG5));
  EXPECT_EQ(Describe(*tree->top), before);
  EXPECT_EQ(tree->top->left->parsed.charset, Y_CHARSET_UTF8);
}

// The bytes of text are in charset, and so are the terms in expected; column names and prompts
// there are in UTF-8.
struct MultibyteCase {
  Charset charset;
  std::string text;
  std::string expected;
};

std::string Repeated(std::string_view text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST(QueryLexer, StepsOverWholeCharacters) {
  // One literal is split before b, which would otherwise be read as part of the hex escape. The
  // surrogate pair written as two three-byte sequences comes out as one four-byte character.
  const MultibyteCase cases[] = {
      // Trail bytes that are a backslash, '^', '[', ']', '@', '{', '}' and '|'.
      {Y_CHARSET_GB18030, "\x81\x5C", "\x81\x5C"},
      {Y_CHARSET_GB18030, "\x81\x5C AND b", "(17 \x81\x5C b)"},
      {Y_CHARSET_GB18030, "'\x81\x5C' + b", "(35 '\x81\x5C' b)"},
      {Y_CHARSET_GB18030,
       "a\x81\x5E"
       "b",
       "a\x81\x5E"
       "b"},
      {Y_CHARSET_GB18030, "(\x81\x5D)", "\x81\x5D"},
      {Y_CHARSET_GB18030, "\x81\x5B + \x81\x40", "(35 \x81\x5B \x81\x40)"},
      {Y_CHARSET_GB18030, "\x81\x30\x81\x30/2", "\x81\x30\x81\x30#2"},
      {Y_CHARSET_GB18030, "BT(\x81\x5C)", "BT{\x81\x5C}"},
      {Y_CHARSET_GB18030, "a/\xB0\xA1=\x81\x5C", "a/\xE5\x95\x8A=\x81\x5C"},
      {Y_CHARSET_GB18030, "SPELL(\x81\x7B\x81\x7D)", "SPELL{\x81\x7B\x81\x7D}"},
      {Y_CHARSET_BIG5, "\xA5\x5C", "\xA5\x5C"},
      {Y_CHARSET_BIG5, "'\xA5\x5C' * '\xA5\x5E'", "(17 '\xA5\x5C' '\xA5\x5E')"},
      {Y_CHARSET_BIG5, "\xA5\x5C\\*", "\xA5\x5C\\*"},
      {Y_CHARSET_BIG5, "LIKE(\x7F'\xA5\x5C\x7F)", "LIKE{'\xA5\x5C'} l5 u3"},
      {Y_CHARSET_BIG5, "\xA1\x7C", "\xA1\x7C"},
      // Where the same bytes are no character, the backslash is one.
      {Y_CHARSET_UTF8, "\x81\x5C", "E18517 \\"},
      {Y_CHARSET_UTF8, "'\xE4\xB8\xAD", "E18516 '\xE4\xB8\xAD"},
      {Y_CHARSET_UTF8, "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
      // Prompts are in the character set of names.
      {Y_CHARSET_GB18030, "'\xB0\xA1", "E18516 '\xE5\x95\x8A"},
      // A column entry's name must fit in the character set of names too: ten characters take 30
      // bytes there, eleven 33.
      {Y_CHARSET_GB18030, "a/" + Repeated("\xB0\xA1", 10), "a/" + Repeated("\xE5\x95\x8A", 10)},
      {Y_CHARSET_GB18030, "a/" + Repeated("\xB0\xA1", 11),
       "E18505 a/" + Repeated("\xE5\x95\x8A", 11)},
      {Y_CHARSET_BIG5, "\xA4\xA4 PRE \xA4\xA4", "E18504 PRE \xE4\xB8\xAD"},
  };
  for (const auto& [charset, text, expected] : cases) {
    EXPECT_EQ(QueryOutcome(text, charset), expected) << "charset " << charset << ": " << text;
  }
}

}  // namespace
}  // namespace kvo::testing
