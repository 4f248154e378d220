// Entering a node into the table from which a record is scored.
#include <algorithm>
#include <cmath>

#include "compile/prepare.h"

namespace kvo {
namespace {

// Keeps a word that is in every record from counting for nothing.
constexpr double kLeastRarity = 0.0001;

bool WordsCount(const RootQueryContext& root, const ColumnSlot* column) {
  return column == nullptr || column->dict.id == root.default_column || column->dict.weight != 0;
}

WordClass ClassOfWord(const QueryNode& term, std::string_view word) {
  if (word.empty()) return WordClass::kCharacter;
  if (word.size() == 1) return IsAsciiDigit(word[0]) ? WordClass::kDigit : WordClass::kCharacter;
  if (term.eval.unit_length > 1) return WordClass::kWord;
  const Charset charset = term.eval.root->search.database.charset;
  if (Y_IsIdeograph(word.data(), KitLength(word), charset)) return WordClass::kIdeograph;
  return IsAsciiDigit(word[0]) ? WordClass::kNumber : WordClass::kWord;
}

float TermFactor(const QueryNode& term, float weight) {
  const SearchContext& search = term.eval.root->search;
  // Where columns rank first, the weight has chosen among them already.
  const bool ranks_columns = HasSwitch(search, YKS_SWITCH_COLUMN_WEIGHTS);
  const tagYKS_INDEXDesc* index = term.eval.column->index.get();
  if (!search.plan.request.term_rarity || index == nullptr) return ranks_columns ? 1 : weight;

  const double share = static_cast<double>(index->record_count) / std::max(term.eval.estimate, 1u);
  const auto rarity = static_cast<float>(std::sqrt(std::log(std::max(share, 1.0) + kLeastRarity)));
  return ranks_columns || weight == 0 ? rarity : rarity * weight;
}

}  // namespace

void NodeTableRegister(QueryNode& node) {
  EvaluationPart& eval = node.eval;
  RootQueryContext& root = *eval.root;
  QueryMemoryCharge(root, sizeof(NodeTableRow));
  NodeTableRow& row = root.rows.emplace_back();
  eval.row = static_cast<uint32_t>(root.rows.size() - 1);
  eval.hits = &row.hits;
  row.column = eval.column;
  row.is_excluded = eval.is_excluded;
  row.weight = WordsCount(root, eval.column) ? static_cast<float>(node.parsed.weight) : 0;

  if (eval.type == QueryNodeType::kPhrase) row.kind = NodeTableRow::Kind::kPhrase;
  if (eval.type == QueryNodeType::kTerm) {
    row.kind = NodeTableRow::Kind::kTerm;
    row.label = NodeSearchText(node);
    row.word_class = ClassOfWord(node, row.label);
    row.factor = TermFactor(node, row.weight);
  }
}

}  // namespace kvo
