/*
 * Compiles whole queries and compares the written tree or error with the expected text. The tests
 * cover plain reading, precedence, modifiers on operators and on terms, errors, the narrower
 * syntax for words, control characters, and the caller's buffer. ExpectOutcomes runs the tables
 * through QueryOutcome; the test of control characters also compiles directly, to see parts of the
 * tree that the written form leaves out.
 */
#include <gtest/gtest.h>

#include <string>

#include "describe.h"
#include "syntax/parser.h"

namespace kvo::testing {
namespace {

struct Case {
  std::string text;
  std::string expected;  // the tree, or "E<code> <prompt>"
};

// The defaults suit the tables of the full syntax; ReadsWordQueries passes QuerySyntax::kWords
// instead.
void ExpectOutcomes(const std::vector<Case>& cases, Charset charset = kNoCharset,
                    QuerySyntax syntax = QuerySyntax::kFull) {
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(QueryOutcome(text, charset, syntax), expected) << "query: " << text;
  }
}

// An empty or blank query becomes "%". Words side by side stay one term, but a modifier on the
// first ends it, and "a/SEN=1 b" then joins the two with operator 12 at /POS=0. Keywords count
// only as whole words, so ORANGE NOTE holds neither OR nor NOT. The column of a comparison such as
// "price >= 10" gets weight 0, shown as #0.
TEST(QueryParser, ReadsTermsOperatorsAndComparisons) {
  ExpectOutcomes({
      {"", "%"},
      {"   ", "%"},
      {"a b", "a b"},
      {"a AND b", "(17 a b)"},
      {"a and b", "(17 a b)"},
      {"a * b", "(17 a b)"},
      {"a/SEN=1 b", "(12/POS=0 a/SEN=1 b)"},
      {"x ADJ y", "(12/POS=0 x y)"},
      {"x EQU/3 y", "(12/POS=3 x y)"},
      {"x EQU / 3 y", "(12/POS=3 x y)"},
      {"price >= 10", "(6 price#0 10)"},
      {"price <> 10", "(2 price#0 10)"},
      {"title = x AND/SEN y", "(19/SEN (1 title#0 x) y)"},
      {"@12", "@12"},
      {"@12 + a", "(35 @12 a)"},
      {"a, b TO c", "L:a, b TO c"},
      {"a,b", "L:a,b"},
      {"$DATE(-3)", "$DATE(-3)"},
      {"$time( + 12 )", "$time( + 12 )"},
      {"'a AND b'", "'a AND b'"},
      {"a\\*b", "a\\*b"},
      {"a\\ b", "a\\ b"},
      {"50% off?", "50% off?"},
      {"ORANGE NOTE", "ORANGE NOTE"},
      {"a/2", "a#2"},
      {"a/2 AND b", "(17 a#2 b)"},
      {"(a + b) * c", "(17 (35 a b) c)"},
      {"[a + b] * c", "(17 (35 a b) c)"},
      {"title,body *= x", "(7 L:title,body#0 x)"},
      {"title/2,body/3 += x", "(10 L:title/2,body/3 x)"},
  });
}

// An operator that binds tighter than the one before it nests to the right, a looser or equal one
// to the left: "a + b + c" gives "(35 (35 a b) c)". In "a PRE/COL b AND/COL c" both operators have
// code 17, yet the second binds tighter and takes b and c first.
TEST(QueryParser, StacksTheOperatorsByPrecedence) {
  // In the long chain each of the 17 operators binds tighter than the one before, so the tree
  // nests to the right throughout. It ranks the groups from loosest to tightest as plain, /COL,
  // column, /SEG and /SEN, and within a group OR, NOT, XOR and AND.
  ExpectOutcomes({
      {"a + b - c ^ d * e", "(35 a (29 b (23 c (17 d e))))"},
      {"a * b ^ c - d + e", "(35 (29 (23 (17 a b) c) d) e)"},
      {"a + b + c", "(35 (35 a b) c)"},
      {"a AND b AND/COL c", "(17 a (17/COL b c))"},
      {"a PRE/COL b AND/COL c", "(17/COL a (17/COL b c))"},
      {"a OR b NOT c XOR d AND e AND/COL f OR/title g NOT/title h XOR/title i AND/title j "
       "OR/SEG=1 k NOT/SEG l XOR/SEG m AND/SEG n OR/SEN=1 o NOT/SEN p XOR/SEN q AND/SEN r",
       "(35 a (29 b (23 c (17 d (17/COL e (39/title f (34/title g (28/title h (22/title i "
       "(37/SEG=1 j (32/SEG k (26/SEG l (20/SEG m (36/SEN=1 n (31/SEN o (25/SEN p (19/SEN q "
       "r)))))))))))))))))"},
      {"a AND/SEN b XOR/SEN c NOT/SEN d OR/SEN=1 e AND/SEG f OR g",
       "(35 (20/SEG (36/SEN=1 (31/SEN (25/SEN (19/SEN a b) c) d) e) f) g)"},
      {"a = b * c ADJ d", "(17 (1 a#0 b) (12/POS=0 c d))"},
  });
}

// The modifier picks the code within the operator's group, so AND runs from 17 when plain or with
// /COL to 22 with a column. With several the narrower one decides: /SEN/TXT gives 19, the code of
// /SEN, and /title/COL gives 22 and drops the /COL.
TEST(QueryParser, GivesEachModifiedOperatorItsCode) {
  // Short forms are written out in the tree: /3 becomes /POS<=3, /3# becomes /POS=3, /3L becomes
  // /POS>=3, and /TIT becomes /SEG=0. /TXT adds /SEG>0.
  ExpectOutcomes({
      {"a PRE/POS<=2 b", "(12/POS<=2 a b)"},
      {"a PRE/SEN b", "(13/SEN a b)"},
      {"a PRE/SEG b", "(14/SEG a b)"},
      {"a PRE/TIT b", "(14/SEG=0 a b)"},
      {"a PRE/TXT b", "(15/TXT/SEG>0 a b)"},
      {"a PRE/title b", "(16/title a b)"},
      {"a PRE/COL b", "(17/COL a b)"},
      {"a AND/COL b", "(17/COL a b)"},
      {"a AND/POS<3 b", "(18/POS<3 a b)"},
      {"a AND/3 b", "(18/POS<=3 a b)"},
      {"a AND/3# b", "(18/POS=3 a b)"},
      {"a AND/3L b", "(18/POS>=3 a b)"},
      {"a AND/SEN=2 b", "(19/SEN=2 a b)"},
      {"a AND/SEG b", "(20/SEG a b)"},
      {"a AND/TXT b", "(21/TXT/SEG>0 a b)"},
      {"a AND/SEN/TXT b", "(19/SEG>0/SEN a b)"},
      {"a AND/title b", "(22/title a b)"},
      {"a AND/title/COL b", "(22/title a b)"},
      {"a AND/title>x/title<y b", "(22/title>x/title<y a b)"},
      {"a AND/~title=x b", "(22/~title=x a b)"},
      {"a AND/author$role=editor b", "(22/author$role=editor a b)"},
      {"a XOR/COL b", "(23/COL a b)"},
      {"a XOR/POS=1 b", "(24/POS=1 a b)"},
      {"a XOR/SEN b", "(25/SEN a b)"},
      {"a XOR/SEG b", "(26/SEG a b)"},
      {"a XOR/TXT b", "(27/TXT/SEG>0 a b)"},
      {"a XOR/title b", "(28/title a b)"},
      {"a NOT/COL b", "(29/COL a b)"},
      {"a NOT/POS=1 b", "(30/POS=1 a b)"},
      {"a NOT/SEN b", "(31/SEN a b)"},
      {"a NOT/SEG b", "(32/SEG a b)"},
      {"a NOT/TXT b", "(33/TXT/SEG>0 a b)"},
      {"a NOT/title b", "(34/title a b)"},
      {"a OR/SEN=2 b", "(36/SEN=2 a b)"},
      {"a OR/SEG=1 b", "(37/SEG=1 a b)"},
      {"a OR/TXT b", "(38/TXT/SEG>0 a b)"},
      {"a OR/title b", "(39/title a b)"},
      {"a & / SEN b", "(13/SEN a b)"},
  });
}

// A column may come twice when the conditions can stand together, as two != or a < with a >=;
// RefusesWhatTheLanguageDoesNotHave has the pairs that may not. A name of 32 characters is the
// longest that passes, as 33 are refused there. A bare number is a weight, here on a function too.
TEST(QueryParser, ReadsTheModifiersOfTerms) {
  ExpectOutcomes({
      {"a/POS=1", "a/POS=1!"},
      {"a/SEN=1/POS<4", "a/SEN=1/POS<4!"},
      {"a/FREC>2", "a/FREC>2"},
      {"a/TXT", "a/TXT/SEG>0"},
      {"a/TIT", "a/SEG=0"},
      {"a/SEG>=2", "a/SEG>=2"},
      {"a/title", "a/title"},
      {"a/~author$role=editor", "a/~author$role=editor"},
      {"a/title!=x/title!=y", "a/title!=x/title!=y"},
      {"a/title/title!=y", "a/title/title!=y"},
      {"a/title<x/title>=y", "a/title<x/title>=y"},
      {"a/" + std::string(32, 'n'), "a/" + std::string(32, 'n')},
      {"BT(x)/2", "BT{x}#2"},
      {"NEAR(x y, 3)/SEN=1", "NEAR{x y}{3}/SEN=1"},
  });
}

// The prompt starts where reading failed, so it can be a single sign or the whole query. At the
// end of the text it is empty: "(a" gives "E18521 " with a trailing blank, which belongs to the
// expected text.
TEST(QueryParser, RefusesWhatTheLanguageDoesNotHave) {
  // Many cases differ in one detail from a query that passes elsewhere in these tests. "a,b = x"
  // fails but "title,body *= x" passes, "title *= x" fails but "title = x" passes, and "a OR/3 b"
  // fails but "a AND/3 b" passes. @0 and @65536 try both ends of the result numbers, and "x + all"
  // shows that keywords count in lower case too.
  ExpectOutcomes({
      {"x EQU/3L y", "E18504 EQU/3L y"},
      {"x EQU/3# y", "E18504 EQU/3# y"},
      {"x EQU y", "E18504 EQU y"},
      {"x EQU/ y", "E18504 EQU/ y"},
      {"x ADJ/2 y", "E18504 ADJ/2 y"},
      {"a PRE b", "E18504 PRE b"},
      {"a ! b", "E18504 ! b"},
      {"a = b = c", "E18515 = c"},
      {"abc BT(x)", "E18565 abc BT(x)"},
      {"LOWER(x)", "E18581 LOWER(x)"},
      {"x + all", "E18581 all"},
      {"x + near", "E18514 near"},
      {"@0", "E18518 @0"},
      {"@65536", "E18518 @65536"},
      {"@x", "E18518 @x"},
      {"'abc", "E18516 'abc"},
      {"x + 'a b", "E18516 'a b"},
      {"abc\\", "E18517 \\"},
      {"a\x7F"
       "b",
       "E18571 a\x7F"
       "b"},
      {"TO", "E18503 TO"},
      {"price = 10 TO", "E18503 TO"},
      {"a TO AND b", "E18503 TO AND b"},
      {"a, b TO ", "E18503 TO "},
      {"$DATE(x)", "E18503 $DATE(x)"},
      {"$DATE(-)", "E18503 $DATE(-)"},
      {"(a", "E18521 "},
      {"a)", "E18521 )"},
      {"(a) b", "E18519 b"},
      {"a *", "E18520 "},
      {"a * )", "E18520 )"},
      {"* a", "E18520 * a"},
      {"a AND", "E18503 AND"},
      {"a(b)", "E18519 (b)"},
      {"DOCID = BT(x)", "E18528 BT(x)"},
      {"title < LIKE(x)", "E18503 LIKE(x)"},
      {"title < a,b", "E18503 a,b"},
      {"title = @2", "E18503 @2"},
      {"title/SEN=1 = x", "E18503 /SEN=1 = x"},
      {"a,b = x", "E18503 = x"},
      {"title *= x", "E18503 *= x"},
      {"a/SEN b", "E18505 a/SEN b"},
      {"a OR/POS=1 b", "E18505 OR/POS=1 b"},
      {"a OR/3 b", "E18505 OR/3 b"},
      {"a OR/COL b", "E18583 OR/COL b"},
      {"a OR/SEN b", "E18505 OR/SEN b"},
      {"a AND/title=x/title=y b", "E18510 AND/title=x/title=y b"},
      {"a AND/title<x/title<=y b", "E18510 AND/title<x/title<=y b"},
      {"a/title!=x/title=y", "E18510 a/title!=x/title=y"},
      {"a/title/title<y", "E18510 a/title/title<y"},
      {"a/2/3", "E18506 a/2/3"},
      {"a/0", "E18564 a/0"},
      {"a AND/3/POS=1 b", "E18507 AND/3/POS=1 b"},
      {"a/SPAN<3", "E18582 a/SPAN<3"},
      {"a AND/SPAN<3 b", "E18582 AND/SPAN<3 b"},
      {"a AND/FREC>1 b", "E18504 AND/FREC>1 b"},
      {"a AND/SPAN b", "E18582 AND/SPAN b"},
      {"a/FREC>0", "E18505 a/FREC>0"},
      {"a/FREC>1/FREC>2", "E18550 a/FREC>1/FREC>2"},
      {"a/REC>2", "E18505 a/REC>2"},
      {"a AND/COL/COL b", "E18577 AND/COL/COL b"},
      {"a AND/SEN/SEN b", "E18508 AND/SEN/SEN b"},
      {"a/SEG=1/TIT", "E18509 a/SEG=1/TIT"},
      {"a AND/~SEN b", "E18511 AND/~SEN b"},
      {"a/~", "E18505 a/~"},
      {"a/", "E18505 a/"},
      {"a/" + std::string(33, 'n'), "E18505 a/" + std::string(33, 'n')},
      {"a/x$", "E18505 a/x$"},
      {"RANGE(1, 5)/2", "E18505 RANGE(1, 5)/2"},
      {"BETWEEN(1, 5)/2", "E18505 BETWEEN(1, 5)/2"},
      {"a, b/2", "E18503 /2"},
      {"a/2, b", "E18503 /2, b"},
      {"a, b/SEN=1", "E18503 /SEN=1"},
  });
}

// Word queries take /REC and /FRE, which the full syntax refuses on a term, but no weight,
// sentence or column. A comparison is allowed, while AND is not. BETWEEN may carry /REC and BT may
// not, and repeating /REC or /FRE has an error code of its own for each.
TEST(QueryParser, ReadsWordQueries) {
  ExpectOutcomes(
      {
          {"a/REC>2/FRE<=9", "a/REC>2/FRE<=9"},
          {"title = x", "(1 title#0 x)"},
          {"a AND b", "E18570 AND b"},
          {"a b", "a b"},
          {"a/REC>2/REC>3", "E18548 a/REC>2/REC>3"},
          {"a/FRE>1/FRE>1", "E18549 a/FRE>1/FRE>1"},
          {"a/REC>0", "E18505 a/REC>0"},
          {"a/2", "E18505 a/2"},
          {"a/SEN=1", "E18505 a/SEN=1"},
          {"a/title", "E18505 a/title"},
          {"''", "E18569 ''"},
          {"BETWEEN(1, 5)/REC>1", "BETWEEN{1}{5} l5 u3/REC>1"},
          {"BT(x)/REC>1", "E18505 BT(x)/REC>1"},
      },
      kNoCharset, QuerySyntax::kWords);
}

// A tab, a line feed or another control character separates words, and inside a term it becomes a
// carriage return. The term keeps that character in its text and is flagged for it.
TEST(QueryParser, RetriesControlCharactersAsLineBreaks) {
  for (const std::string text : {"a\tb", "a\nb",
                                 "a\x01"
                                 "b"}) {
    // Compiled directly, because the written form does not show the flag.
    std::optional<QueryTree> tree = QueryExprCompile(text, kNoCharset, 0, QuerySyntax::kFull);
    // ASSERT leaves the test here on failure, as the next lines dereference the tree.
    ASSERT_TRUE(tree) << text;
    EXPECT_EQ(tree->top->parsed.term.text, "a\rb");
    EXPECT_TRUE(tree->top->parsed.has_carriage_return);
  }
  // Beside an operator the separators leave no trace in the terms.
  EXPECT_EQ(QueryOutcome("a\t+\nb"), "(35 a b)");
  // Separators alone make the same tree as an empty query.
  EXPECT_EQ(QueryOutcome("\t\n"), "%");
  // Before the first word even the delimiter of an argument is nothing but a separator.
  EXPECT_EQ(QueryOutcome("\x7F"
                         "a"),
            "a");
  EXPECT_EQ(QueryOutcome(" \x7F\t\x7F"
                         "a + b"),
            "(35 a b)");
  EXPECT_EQ(QueryOutcome("\x7F \x7F"), "%");
  // An escaped tab is an error. The prompt holds a carriage return where the query had the tab, so
  // it comes from the changed text.
  EXPECT_EQ(QueryOutcome("a\\\tb"),
            "E18556 \r"
            "b");
}

// The query holds a backslash before the closing delimiter, which is missing from the tree's
// BT{x}, so the text that is parsed differs from the one passed in.
TEST(QueryParser, LeavesTheCallersTextAlone) {
  const std::string text =
      "a TO b + BT(\x7F"
      "x\\\x7F"
      ")";
  // QueryOutcome takes a view of the string, so a change made in place would reach `text`; this
  // copy has its own characters to compare with.
  const std::string before = text;
  EXPECT_EQ(QueryOutcome(text), "(35 L:a TO b BT{x})");
  EXPECT_EQ(text, before);
}

}  // namespace
}  // namespace kvo::testing
