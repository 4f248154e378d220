/*
 * Turns an error code and its prompt into lines for the user: what went wrong, what to do about it
 * and, for syntax errors, a caret under the place. Explain looks the code up in kMeanings, whose
 * entries also tell which of the request's texts the prompt belongs to, if either. Caret then
 * finds the prompt in that text, and DisplayWidth turns the bytes before it into terminal columns.
 * Printable cleans what is shown and must keep the number of bytes, or the caret would miss its
 * place.
 */
#include "explain.h"

#include <algorithm>

#include "jxrkit.h"

namespace host {
namespace {

// Points to a member, not to a text: the table is constant and knows no request, so an entry can
// only tell which text to look in. Explain applies it to the RequestTexts that it is given.
constexpr auto kQuery = &RequestTexts::query;
// For codes whose prompt comes from the statistics expression; with kQuery the caret would be
// sought in the wrong text.
constexpr auto kStatistics = &RequestTexts::statistics;

// One code with its advice. Entries of two values leave place null, and Explain then draws no
// caret.
struct Meaning {
  int32_t code;
  const char* words;
  // For a syntax error, the text whose rest from the place of the error is the prompt.
  std::string_view RequestTexts::*place = nullptr;
};

// Searched from the top for the first match, so the rising order only helps people, and a second
// entry for the same code would never be reached. Give a place only where the prompt is part of
// that text: 18516, an open quotation, has kQuery and gets a caret, while 18027, an unknown
// column, shows its prompt alone.
constexpr Meaning kMeanings[] = {
    {17001, "Memory ran out. Close other programs, or narrow the query."},
    {17010,
     "The query needs more memory than one query may have. Use fewer terms or narrower wildcards."},
    {17050, "No thread could take the work. Try again with fewer threads."},
    {17058, "The threads were still at work when the wait ended. Try again."},
    {17101,
     "The database's character set lacks a character of the text. Leave that character out."},
    {17102, "A number is malformed or out of range. Check how it is written."},
    {17201, "An optional module failed. Check the modules in JXR_MODULE_DIR."},
    {17400, "The request has a missing or unusable argument. Check it against docs/host.md."},
    {17401, "A file could not be created. Check the folder's permissions and the free space."},
    {17402, "A file could not be opened. Check that it exists and may be read."},
    {17404, "A file could not be read, or has the wrong size. Repeat the search."},
    {17405, "A file could not be written. Check the free space."},
    {17406, "A file could not be deleted. Check the folder's permissions."},
    {17409, "A file is shorter than it should be. Repeat the search."},
    {17410, "The result is too large for its files. Narrow the query."},
    {17419, "The directory's name is too long. Choose a shorter one."},
    {17420, "A directory is missing or could not be made. Check its name and permissions."},
    {17496, "The engine met a state that it did not expect. Please report this."},
    {18005, "There is no such record or value. It may have been deleted."},
    {18010, "The record is locked. Try again later."},
    {18011, "The record is withheld. Ask the database's owner."},
    {18012, "The record is not ready yet. Try again later."},
    {18018, "The column has no such attribute. Check the attribute's name."},
    {18019, "The column's index keeps no attributes. Leave the attribute test out."},
    {18020, "A database or catalog file is damaged. Load it again."},
    {18021, "This folder holds no databases. Build them with: kvo load HOME CATALOG.json"},
    {18022, "The catalog names something that cannot be built. See docs/catalog.md."},
    {18024, "There is no such user. Give --user a name from the catalog."},
    {18025, "There is no such database or view. Check the name against the catalog."},
    {18026, "There is no such view. Check the name against the catalog."},
    {18027, "There is no such column. Check the name against the catalog."},
    {18028, "The column's index does not keep that kind of position. Leave the restriction out."},
    {18029, "The column has no index. Search another one, or have it indexed."},
    {18030, "This is no number that the column can hold. Write it like 12 or -3.5."},
    {18031, "This is no date. Write it like 2020.01.31 or \"2020.01.31 13:45:00\"."},
    {18032, "There is no such document format. Load the database again."},
    {18040, "The regular expression is malformed or too costly. Simplify it."},
    {18047, "A binary column has no index. Compare it through the DATA function."},
    {18049, "A text could not be cut into words. Try again."},
    {18060, "The search was interrupted. Start it again."},
    {18082, "A document ends inside its markup. Mend it and load it again."},
    {18083, "A document holds no text. Check its format."},
    {18500, "The engine failed one of its own checks. Please report this."},
    {18501, "The statistics expression is malformed. Write it like SUM(price), COUNT(*).",
     kStatistics},
    {18502, "A comma stands inside parentheses. Give each function one column.", kStatistics},
    {18503,
     "The query cannot be read from here on. Add the missing term or operator, or quote the words.",
     kQuery},
    {18504, "This operator is incomplete or misplaced. See docs/query-language.md for its form.",
     kQuery},
    {18505, "This modifier is malformed or not allowed here. See docs/query-language.md.", kQuery},
    {18506, "The weight is given twice. Keep one.", kQuery},
    {18507, "The distance is given twice. Keep one.", kQuery},
    {18508, "SEN is given twice. Keep one.", kQuery},
    {18509, "SEG is given twice. Keep one.", kQuery},
    {18510, "These attribute tests contradict each other. Keep one.", kQuery},
    {18511, "'~' negates attributes, not keywords. Remove it.", kQuery},
    {18513, "The attribute cannot be compared in this way. Use another relation, or none."},
    {18514, "The function call is malformed. Check its parentheses and arguments.", kQuery},
    {18515, "A comparison cannot hold another one. Join them with AND.", kQuery},
    {18516, "A quotation is not closed. Add the closing quote.", kQuery},
    {18517, "A backslash has nothing to escape. Remove it, or double it.", kQuery},
    {18518, "There is no such result in the history. Repeat the search."},
    {18519, "An operator is missing here. Add AND, OR or NOT.", kQuery},
    {18520, "A term is missing here. Add one, or remove the operator.", kQuery},
    {18521, "The parentheses do not pair up. Add or remove one.", kQuery},
    {18522, "The parentheses are nested too deeply. Flatten the query.", kQuery},
    {18523, "This restriction needs a text column. Name one, or leave the restriction out."},
    {18524, "The user may not read this. Ask its owner for the right, or try another --user."},
    {18525, "The database cannot be used at present. Load it again."},
    {18526, "A text column has no ranges. Search for its words instead."},
    {18527, "A text column can only be compared with '=' or '!='. Use one of these."},
    {18528, "This is no record id. Give a whole number from 1."},
    {18530, "The column's index cannot serve this search. Try another column."},
    {18531, "The function cannot use this argument. See docs/query-language.md."},
    {18532, "The user has no history yet. Search first."},
    {18533, "The result has no record at that position. Ask for an earlier page."},
    {18534, "The sort keys are malformed. Write them like -day,+title or RELEVANCE."},
    {18535, "A sort key is given twice. Keep one."},
    {18536, "This kind of column cannot be sorted on. Use a string, number or date column."},
    {18538, "That database is no dictionary. Name a thesaurus, or one of synonyms or antonyms."},
    {18539, "That dictionary is of the wrong kind for this function. Name another."},
    {18540, "Words cannot be listed by this query. Give one term, comparison or function."},
    {18541, "Words cannot be listed by this function, or without a column. Name a column."},
    {18542, "Columns combine with '+', '*', '-' or '^'. Use one of these."},
    {18543, "There is no text column to search. Name a column, as in title = word."},
    {18544, "The time limit has passed. Narrow the query, or raise the limit."},
    {18545, "There is no default column to search. Name one, as in title = word."},
    {18546, "There are more words than the limit allows. Narrow the pattern, or raise the limit."},
    {18547, "The values of this column cannot be listed. Use a string, number or date column."},
    {18548, "REC is given twice. Keep one.", kQuery},
    {18549, "FRE is given twice. Keep one.", kQuery},
    {18550, "FREC is given twice. Keep one.", kQuery},
    {18551, "The column's index can test only one attribute at a time. Keep one."},
    {18553, "A sort key was damaged while it was stored. Sort again."},
    {18554, "The stored sort keys are damaged. Sort again."},
    {18555, "DATA cannot be used on this kind of column. Search for its words instead."},
    {18556, "The query holds a control character. Remove it.", kQuery},
    {18557, "FREC needs a column that keeps word positions. Leave it out."},
    {18558, "This kind of column cannot be classified. Use a string, text, number or date column."},
    {18559, "The databases differ in their character sets. Classify them one at a time."},
    {18560, "The class column is missing, or differs in kind between databases. Check its name."},
    {18561, "The class column holds different kinds of numbers. Classify one database at a time."},
    {18562, "The stored result is damaged. Repeat the search."},
    {18563, "The parentheses of the statistics do not pair up. Add or remove one.", kStatistics},
    {18564, "A weight cannot be 0. Give 1 or more.", kQuery},
    {18565, "A function must begin its term. Put an operator before it, or quote the word.",
     kQuery},
    {18566, "Only one regular expression can classify. Join them with '|'."},
    {18567, "The regular expression is malformed. Mend it as the message says."},
    {18568, "The query is nested too deeply. Flatten it."},
    {18569, "A term is empty. Give it a word, or remove it."},
    {18570, "Words are listed by a single term. Remove the operator.", kQuery},
    {18571, "A quote or brace stands inside a term. Quote the whole term, or escape it.", kQuery},
    {18572, "SPELL cannot exclude a pattern of several words here. Exclude single words."},
    {18573, "The stand-in for unknown columns is a column, $ZERO, $IGNORE, $DEFAULT or $DUMMY."},
    {18577, "COL is given twice. Keep one.", kQuery},
    {18578, "An operator is missing in the statistics. Add one, or a comma.", kStatistics},
    {18579, "An operand is missing in the statistics. Add one, or remove the operator.",
     kStatistics},
    {18580, "The dictionary is in another character set than the database. Name one that matches."},
    {18581, "This word is reserved for a function. Quote it to search for it.", kQuery},
    {18582, "SPAN belongs to LIKE and INCLUDE only. Remove it.", kQuery},
    {18583, "COL cannot modify OR. Remove it.", kQuery},
    {18584, "There is no such dictionary. Load one, or check its name."},
    {18897, "A thread of the group is still busy with another request. Try again."},
    {18899, "That was a debugging command, not a query; its output is in the history's debug.log."},
    {18912, "The language module knows no cognates of the word. Search for the word itself."},
};

// Ideographs and full-width forms take two columns of a terminal.
size_t DisplayWidth(std::string_view text) {
  // All codes from here on count as wide, so the full-width forms, which begin at U+FF01, need no
  // range of their own.
  constexpr uint32_t kFirstWide = 0x2E80;
  size_t width = 0;
  while (!text.empty()) {
    // Counted in bytes. It must be at least 1, or the loop would not move on, and no more than
    // what is left, as remove_prefix demands.
    const size_t length = Y_CharLength(text.data(), text.size(), Y_CHARSET_UTF8);
    const uint32_t code = Y_UTF8ToUnicode(text.data(), static_cast<ptrdiff_t>(length));
    // The text "aé中" has 6 bytes and takes 1 + 1 + 2 = 4 columns: é has two bytes, but its code
    // lies below kFirstWide.
    width += length > 1 && code >= kFirstWide ? 2 : 1;
    text.remove_prefix(length);
  }
  return width;
}

// With the text "title = (cat" and the prompt "(cat", the place is 12 - 4 = 8, under the
// parenthesis. The end is tried first because the same words may stand earlier: in "cat or cat"
// the prompt "cat" gives 7, where find would give 0. An empty prompt ends every text, so its caret
// stands just behind the last character.
std::string Caret(std::string_view text, std::string_view prompt) {
  // A prompt that does not reach the end was cut, or is only the offending piece.
  const size_t place = text.ends_with(prompt) ? text.size() - prompt.size() : text.find(prompt);
  // Without a text, or with a prompt that is not in it, there is nothing to point at, and the
  // message goes without these two lines.
  if (text.empty() || place == text.npos) return {};
  // The place was found in the raw text but fits the cleaned one, since Printable swaps byte for
  // byte. A tab counts as one column and is shown as one space; left alone, it would push the text
  // away from the caret.
  return "    " + Printable(text) + "\n    " +
         std::string(DisplayWidth(text.substr(0, place)), ' ') + "^\n";
}

}  // namespace

// Makes a text fit for a single line. Each control byte, line breaks and tabs included, becomes
// exactly one space, so offsets into the text stay valid.
std::string Printable(std::string_view text) {
  std::string printable(text);
  // The cast matters where char is signed: the bytes of ideographs are 0x80 or more and would
  // count as negative, thus as less than a space, and be blanked.
  std::replace_if(
      printable.begin(), printable.end(),
      [](char c) { return static_cast<uint8_t>(c) < ' ' || c == '\x7F'; }, ' ');
  return printable;
}

// Gives one to four lines, each closed by a line break: the code with its advice, the prompt, and
// the text with its caret. For 18520 with the query "cat AND" and an empty prompt there is no
// "at:" line, and the caret stands 7 columns in, just behind AND.
std::string Explain(const Refusal& error, const RequestTexts& texts) {
  const Meaning* meaning =
      std::find_if(std::begin(kMeanings), std::end(kMeanings),
                   [&error](const Meaning& listed) { return listed.code == error.code; });
  // For an unlisted code, meaning is the end of the table and must not be dereferenced, so both
  // later uses ask this first.
  const bool is_known = meaning != std::end(kMeanings);
  // The inner parentheses are needed: + binds tighter than ?:, so without them the sum would
  // become the condition.
  std::string lines = "error " + std::to_string(error.code) + ": " +
                      (is_known ? meaning->words : "This code is unknown. Please report it.") +
                      "\n";
  if (!error.prompt.empty()) lines += "  at: " + Printable(error.prompt) + "\n";
  // The prompt goes in as it came, because Caret looks for it in the raw text, where a tab already
  // turned into a space would not match. An empty one is passed on too, to mark the end of the
  // text. The -> binds before the .*, so place is read first and then applied to texts.
  if (is_known && meaning->place != nullptr) lines += Caret(texts.*meaning->place, error.prompt);
  return lines;
}

}  // namespace host
