// The shaping of texts, apart from any result. Hits are written in brackets.
#include "deliver/excerpt.h"

#include <gtest/gtest.h>

namespace kvo {
namespace {

// Checks the shaping functions on texts whose hits are written in brackets. Parse() strips the
// brackets and records spans, words and sentence starts in a Marked; a shaping function turns that
// into an Excerpt; Bracketed() writes the brackets back, so one string comparison covers both the
// text and the places of its hits. ExpectShapes() runs this round trip for each case, with
// Walked() or Windowed() or a lambda as the shaping step. Lengths are bytes of UTF-8, so a Chinese
// character counts as three.
struct Marked {
  std::string text;
  HitTraceEnv env;
};

// Hits of one text are one word, of weight 1.
void Parse(std::string_view bracketed, Marked& marked) {
  std::vector<HitSpan>& spans = marked.env.spans;
  std::vector<TracedWord>& words = marked.env.words;
  size_t sentence = 0;
  for (const char c : bracketed) {
    if (c == '[') {
      spans.push_back({.offset = marked.text.size(), .sentence_offset = sentence});
    } else if (c == ']') {
      const std::string word = marked.text.substr(spans.back().offset);
      const auto known =
          std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.text == word; });
      spans.back().length = word.size();
      // For a new word, known is the end, so the index is the one that push_back fills next. "[a]
      // [b] [a]" gives the spans words 0, 1 and 0.
      spans.back().word = static_cast<uint32_t>(known - words.begin());
      if (known == words.end()) words.push_back({word, 1});
    } else {
      // A sentence starts at the first plain character after ". ". In "x. So [a]" that is the S at
      // 3, so the hit at 6 gets sentence_offset 3.
      if (marked.text.ends_with(". ")) sentence = marked.text.size();
      marked.text += c;
    }
  }
  marked.env.text = marked.text;
}

std::string Bracketed(Excerpt excerpt) {
  // Going from the last span to the first, and closing before opening, keeps the offsets still to
  // be used valid, since each insertion moves only what lies behind it.
  for (auto span = excerpt.spans.rbegin(); span != excerpt.spans.rend(); ++span) {
    excerpt.text.insert(span->end(), "]").insert(span->offset, "[");
  }
  return excerpt.text;
}

struct Case {
  ExcerptRules rules;
  std::string text;
  std::string shaped;
};

template <typename Shape>
void ExpectShapes(std::initializer_list<Case> cases, Shape shape) {
  // Each case is copied because the elements of an initializer_list are const and the charset is
  // filled in here.
  for (Case c : cases) {
    Marked marked;
    Parse(c.text, marked);
    c.rules.charset = Y_CHARSET_UTF8;
    EXPECT_EQ(Bracketed(shape(marked.env, c.rules)), c.shaped) << c.text;
  }
}

Excerpt Walked(const HitTraceEnv& env, const ExcerptRules& rules) {
  return ExcerptShape(env.text, env.spans, rules);
}

Excerpt Windowed(const HitTraceEnv& env, ExcerptRules rules) {
  std::vector<ResultFetchSubItem> sub_items;
  rules.join_lines = true;
  return ExcerptWindowChoose(env, rules, sub_items);
}

std::string Filler(size_t bytes) { return std::string(bytes, 'x'); }

TEST(Excerpt, PlainCutKeepsWholeCharactersAndWholeHits) {
  // The first cut ends after 11 bytes, not 10, to keep the last character whole. A hit that does
  // not fit loses its mark, as "th" does. With a budget of 4, "onetwo" stays: "onet..." would be 7
  // bytes in place of 6. A budget of 0 sets no limit.
  ExpectShapes({{{.budget = 10}, "12345678中" + Filler(19), "12345678中..."},
                {{.budget = 8}, "[one]\r\n\t[three] four", "[one]\r\n\tth..."},
                {{.budget = 3}, "[one]two", "[one]..."},
                {{.budget = 4}, "onetwo", "unchanged"},
                {{.budget = 0}, Filler(30), "unchanged"}},
               [](const HitTraceEnv& env, const ExcerptRules& rules) {
                 return ExcerptPlainCut(env.text, env.spans, rules).value_or(Excerpt{"unchanged"});
               });
}

TEST(Excerpt, LeadKeepsSomeTextBeforeTheFirstHit) {
  const std::string tail = Filler(100);
  // With 22 bytes before the hit and a lead of 20, nothing is cut, as the ellipsis would make the
  // front 23 bytes. A lead of 4 falls inside 中, so the text starts at 文: 3 + 3 + 6 bytes make the
  // 12. Where no ellipsis stands in front, its 3 bytes go to the text: 8 + 3 + 4 is 15.
  ExpectShapes(
      {{{.lead = 20}, Filler(100) + "[hit] end", "..." + Filler(20) + "[hit] end"},
       {{.lead = 20}, Filler(15) + "[hit]", Filler(15) + "[hit]"},
       {{.lead = 20}, Filler(22) + "[hit]", Filler(22) + "[hit]"},
       {{.budget = 12, .lead = 4}, tail + "中文[hit]" + tail, "...文[hit]" + Filler(6) + "..."},
       // The hit is within the budget as it is.
       {{.budget = 12, .lead = 2}, "12345678[hit]" + tail, "12345678[hit]xxxx..."},
       // A short tail leaves more room in front, and a long lead yields to the hit.
       {{.budget = 12, .lead = 2}, tail + "[hit]!", "..." + Filler(8) + "[hit]!"},
       {{.budget = 12, .lead = 50}, tail + "[hit]" + tail, "..." + Filler(9) + "[hit]..."},
       {{.budget = 12, .lead = 50}, Filler(20) + "[hit]" + tail, "...xxxxxx[hit]xxx..."},
       {{.budget = 5, .lead = -1}, tail + "[one] x [second]" + tail, "[one] x se..."}},
      Walked);
}

TEST(Excerpt, RewritesBlanksAndLineBreaks) {
  // When lines are joined, a break vanishes after a hyphen and next to 中, but becomes a blank
  // between Latin words and inside a hit. With keep_lines a run of breaks shrinks to one, and the
  // indentation after it stays.
  ExpectShapes({{{}, "a \t　b\r\n\n  [c]", "a b\n\n [c]"},
                {{.join_lines = true},
                 "[wa]-\r\nter\nand\n中\n\n(more)\n[2\n3]",
                 "[wa]-ter and中 (more) [2 3]"},
                {{.keep_lines = true}, "a\r\n\r\n\n \t[b]  c", "a\n \t[b] c"}},
               Walked);
}

TEST(Excerpt, HeadStaysOutsideTheBudget) {
  // The hit in the head does not count as the first one: the lead of 2 is measured from the hit in
  // the body. A text without a line break has no head and is cut as usual, to 4 + 3 bytes.
  ExpectShapes({{{.budget = 8, .lead = 2, .has_head = true},
                 " \n A [long] title\n" + Filler(50) + "[hit]" + Filler(50),
                 "A [long] title\n...xx[hit]xxx..."},
                {{.budget = 4, .has_head = true}, Filler(50), Filler(7) + "..."}},
               Walked);
}

TEST(Excerpt, BestWindowIsChosenByRunsThenWordsThenHitsThenSpan) {
  const std::string far = " " + Filler(60) + ". ";
  const ExcerptRules rules{.budget = 16, .lead = YKS_LEAD_BEST_WINDOW};
  // Each filler is longer than the budget, so one window cannot hold both groups. In the first
  // case two adjoining hits beat three separate ones; then two words beat three hits of one word,
  // two hits beat one, and a span of 3 bytes beats one of 5. On a tie the earlier window stays.
  ExpectShapes(
      {{rules, "[a] [b] [a]" + far + "So [a][b]" + far, "...So [a][b] " + Filler(10) + "..."},
       {rules, "[a] [a] [a]" + far + "So [a] [b]" + far, "...So [a] [b] " + Filler(9) + "..."},
       {rules, "[a]" + far + "So [a] [a]" + far, "...So [a] [a] " + Filler(9) + "..."},
       {rules, "[a] z [b]" + far + "So [a] [b]" + far, "...So [a] [b] " + Filler(9) + "..."},
       {rules, "[a] 1" + far + "[a] 2" + far, "[a] 1 " + Filler(15) + "..."},
       {{.budget = 30, .lead = YKS_LEAD_BEST_WINDOW},
        Filler(60) + "[a] end",
        "..." + Filler(18) + "[a] end"}},
      Windowed);
}

TEST(Excerpt, FragmentsShowEveryWordWithinTheBudget) {
  const ExcerptRules rules{.budget = 30, .lead = YKS_LEAD_FRAGMENTS};
  // In the third case aaaa occurs four times and keeps one occurrence, while bbbb and cccc, which
  // occur once, both stay. In the last one the budget ends the text before cccc, so words can
  // still be lost.
  ExpectShapes(
      {{rules, "[one] " + Filler(99) + " [two], and more", "[one]..." + Filler(20) + " [two]..."},
       {rules, "[one] and a clause ends, " + Filler(99) + " [two]",
        "[one] and a clause ends,...xxxx [two]"},
       // The commonest word loses first the occurrences that take the least text with them.
       {{.budget = 20, .lead = YKS_LEAD_FRAGMENTS},
        "[aaaa], [bbbb], [aaaa], [aaaa], [aaaa], [cccc]",
        "..., [bbbb], [aaaa], ..., [cccc]"},
       {{.budget = 8, .lead = YKS_LEAD_FRAGMENTS},
        "[aaaa], [bbbb], [cccc], [dddd]",
        "[aaaa], [bbbb]..."}},
      Windowed);
}

// The ellipsis in front of a window that begins within the text is no punctuation of the text.
TEST(Excerpt, FragmentsKeepTheSameHitsWhereverTheWindowBegins) {
  // The hits stand 15 and then 39 bytes into the English text. All three survive in both places;
  // only the text behind them may differ, such as the "zz".
  const ExcerptRules rules{.budget = 24, .lead = YKS_LEAD_FRAGMENTS};
  const std::string english = "[fox] dd [fox] dd [fox]";
  const std::string chinese = "[狐]日月[狐]盈昃[狐]";
  ExpectShapes(
      {{rules, "aaaa bbbb cccc " + english + " zz zz zz zz zz", "... " + english + " zz..."},
       {rules, "qqq qqq qqq qqq qqq qqq aaaa bbbb cccc " + english + " zz zz zz zz zz",
        "... " + english + "..."},
       {rules, "天地玄黄" + chinese + "辰宿列张寒来暑往", "..." + chinese + "辰..."},
       {rules, "秋收冬藏闰余成岁律吕调阳天地玄黄" + chinese + "辰宿列张寒来暑往",
        "..." + chinese + "..."}},
      Windowed);
}

// The window opens at the start of its first hit's sentence, at most 18 bytes before the hit, with
// the brackets that open that sentence. One that opens a clause further back stays out: the text
// from there to the hit could outgrow the length and leave the hit out.
TEST(Excerpt, AWindowOpensWithTheBracketsOfItsSentenceOnly) {
  const ExcerptRules rules{.budget = 30, .lead = YKS_LEAD_BEST_WINDOW};
  // "then far away the " is exactly 18 bytes, and with the hit and " swims." it fills the budget
  // of 30.
  ExpectShapes({{rules, "Some words here (see the note) and then far away the [otter] swims.",
                 "...then far away the [otter] swims."},
                {rules, "Some words (here) " + Filler(200) + ". So the [otter] swims.",
                 "...So the [otter] swims."},
                {rules, Filler(40) + ". ([otter] swims) and more", "...([otter] swims) and more"}},
               Windowed);
}

}  // namespace
}  // namespace kvo
