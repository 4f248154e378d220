// Evaluating a statistics expression over a result: for each entry of its report, and for all.
#include <cmath>
#include <limits>

#include "order/order.h"
#include "order/result_sort.h"
#include "order/section_read.h"

namespace kvo {
namespace {

// The infinities make an empty set of figures neutral: folding it into another changes nothing,
// and the first number folded in replaces both limits.
struct Figures {
  uint32_t count = 0;
  double minimum = std::numeric_limits<double>::infinity();
  double maximum = -std::numeric_limits<double>::infinity();
  double sum = 0;
};

void Fold(Figures& figures, const Figures& part) {
  figures.count += part.count;
  figures.minimum = std::min(figures.minimum, part.minimum);
  figures.maximum = std::max(figures.maximum, part.maximum);
  figures.sum += part.sum;
}

// What an expression is evaluated on: the figures of each of its columns over some records.
struct Totals {
  // A view of names that the caller owns, so they must outlive it and stay in place. It has to be
  // declared before `figures`, which takes its size from it.
  std::span<const std::string> columns;
  std::vector<Figures> figures = std::vector<Figures>(columns.size());
  uint32_t records = 0;
};

// Columns are matched by position, so both sides need the same list. The number of records is not
// added up, since RecStatsThreaded sets it from the hits before it evaluates.
void Fold(Totals& totals, const Totals& part) {
  for (size_t i = 0; i < totals.figures.size(); ++i) Fold(totals.figures[i], part.figures[i]);
}

// The number of the columns when `name` is none of them.
size_t ColumnIndex(std::span<const std::string> columns, const std::string& name) {
  const auto is_named = [&](const std::string& column) {
    return Y_CompareCaseStr(column.c_str(), name.c_str(), ProcessCharset()) == 0;
  };
  return static_cast<size_t>(std::find_if(columns.begin(), columns.end(), is_named) -
                             columns.begin());
}

// Collects a column once, however often the expression names it, so that one pass over its values
// serves its sum, average, minimum and maximum alike.
void GatherColumns(const AggregateNode& node, std::vector<std::string>& columns) {
  if (node.op != AggregateOperator::kOperand) {
    GatherColumns(*node.left, columns);
    GatherColumns(*node.right, columns);
  } else if (!node.column.empty() && ColumnIndex(columns, node.column) == columns.size()) {
    columns.push_back(node.column);
  }
}

// Flattens a list from left to right, which fixes the order of the values in the report. The
// pointers lead into the expression's own tree.
void GatherItems(const AggregateNode& node, std::vector<const AggregateNode*>& items) {
  if (node.op != AggregateOperator::kList) return items.push_back(&node);
  GatherItems(*node.left, items);
  GatherItems(*node.right, items);
}

double OperandValue(const AggregateNode& node, const Totals& totals) {
  if (node.function == AggregateFunction::kNumber) return node.value;
  // This counts records whether they have a value or not, while an average divides by the number
  // of values found.
  if (node.function == AggregateFunction::kCount) return totals.records;
  const Figures& figures = totals.figures[ColumnIndex(totals.columns, node.column)];
  // Without this, a column with no values would give an infinite minimum or maximum, and its
  // average would be 0 divided by 0.
  if (figures.count == 0) return 0;
  if (node.function == AggregateFunction::kMax) return figures.maximum;
  if (node.function == AggregateFunction::kMin) return figures.minimum;
  return node.function == AggregateFunction::kAvg ? figures.sum / figures.count : figures.sum;
}

// Of whole numbers, the left one wrapped around to 32 bits without a sign.
double Remainder(double left, double right) {
  // This is 2 to the power of 32. For -7 and 5, the left side wraps to 4294967289 and the
  // remainder is 4. A right side that truncates to 0, such as 0.5, yields NaN, which is answered
  // as 0.
  constexpr double kWrap = 4294967296.0;
  const double wrapped = std::fmod(std::trunc(left), kWrap);
  const double remainder = std::fmod(wrapped < 0 ? wrapped + kWrap : wrapped, std::trunc(right));
  return std::isnan(remainder) ? 0 : remainder;
}

double Apply(AggregateOperator op, double left, double right) {
  if (op == AggregateOperator::kMultiply) return left * right;
  if (op == AggregateOperator::kDivide) return right == 0 ? 0 : left / right;
  if (op == AggregateOperator::kRemainder) return Remainder(left, right);
  return op == AggregateOperator::kAdd ? left + right : left - right;
}

double Evaluate(const AggregateNode& node, const Totals& totals) {
  const double value =
      node.op == AggregateOperator::kOperand
          ? OperandValue(node, totals)
          : Apply(node.op, Evaluate(*node.left, totals), Evaluate(*node.right, totals));
  return (node.is_negated ? -value : value) + 0.0;  // a zero has no sign
}

void Accumulate(Figures& figures, KeyType key_type, std::span<const tagYKS_DATAValue> values) {
  for (const tagYKS_DATAValue& value : values) {
    // A record without a value is left out altogether; counted as 0 it would pull down the average
    // and could become the minimum.
    if (value.bytes == nullptr) continue;
    const double number = NumberValue(key_type, value.bytes);
    Fold(figures, {1, number, number, number});
  }
}

// A column that is missing or no number has no values; one that the user may not read is refused,
// since its figures would tell of its values.
bool SumSection(HistHandle& history, const HistDatabaseRecord& section, Watch& watch,
                Totals& totals) {
  const ColumnSource source = HistSectionSource(history, section);
  std::vector<uint32_t> ids;
  std::vector<KeyType> types;
  for (const std::string& name : totals.columns) {
    tagYKS_ColumnDict column{};
    if (!FindColumn(source, name, true, column)) return false;
    if (column.id != 0 && !ColumnReadCheck(source, column)) return false;
    const KeyType type = KeyTypeOf(column).value_or(YKS_KEY_STRING);
    // The id 0 keeps the column's place although it has nothing to add, so that `ids`, `types` and
    // `totals.figures` can share one index.
    ids.push_back(IsNumberKey(type) ? column.id : 0);
    types.push_back(type);
  }
  ColumnReader reader;
  std::vector<tagYKS_DATAValue> values;
  const auto sum = [&](const RecordBatch& batch) {
    values.resize(batch.ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      if (!ColumnRead(reader, ids[i], batch.ids, values)) return false;
      Accumulate(totals.figures[i], types[i], values);
    }
    return true;
  };
  return ColumnReaderOpen(reader, section.database, ids) &&
         SectionWalk(history, section, false, watch, sum);
}

// Sections are folded in stored order, so that threads cannot change how a sum is rounded.
bool SumEntries(const SearchPlan& plan, const tagYKS_RETReport& report, tagHYTGROUP* group,
                std::span<Totals> entry_totals) {
  const HistHandlePtr history = SortResultOpen(plan.request.user, report.result, group);
  if (!history) return false;
  const auto sections = HistRecordsLoad(*history);
  if (!sections) return false;
  // Each job adds only to the part of its own section, so the jobs need no lock, and the parts are
  // folded after RunAllJobs has succeeded.
  std::vector<Totals> parts(sections->size(), Totals{entry_totals.front().columns});
  const auto sum = [&](size_t job) {
    return SumSection(*history, (*sections)[job], plan.watch, parts[job]);
  };
  if (!RunAllJobs(group, plan.watch, parts.size(), sum)) return false;
  for (size_t entry = 0; entry < entry_totals.size(); ++entry) {
    for (size_t part = 0; part < parts.size(); ++part) {
      if (SectionBelongsTo((*sections)[part], report.entries[entry])) {
        Fold(entry_totals[entry], parts[part]);
      }
    }
  }
  return true;
}

}  // namespace

// Reads the columns in one walk over the sections, then evaluates the items for each entry and
// once more for the whole report. Without an expression the report is left as it is.
bool RecStatsThreaded(const SearchPlan& plan, tagYKS_RETReport& report, tagHYTGROUP* group) {
  if (!plan.statistics) return true;
  std::vector<const AggregateNode*> items;
  GatherItems(*plan.statistics, items);
  std::vector<std::string> columns;
  GatherColumns(*plan.statistics, columns);
  // This has to come before `evaluate`, which writes one value per item into the arrays of the
  // report and its entries.
  ReportAllotValues(report, items.size());

  const std::span<ReportDatabaseEntry> entries = ReportEntries(report);
  std::vector<Totals> entry_totals(entries.size(), Totals{columns});
  // An expression of nothing but counts and numbers names no column, so the hits in the report
  // suffice and no record is read.
  const bool has_values = !columns.empty() && report.hits > 0 && report.result != kNoResult;
  if (has_values && !SumEntries(plan, report, group, entry_totals)) return false;

  const auto evaluate = [&](Totals& totals, uint32_t records, double* values) {
    totals.records = records;
    for (size_t i = 0; i < items.size(); ++i) values[i] = Evaluate(*items[i], totals);
  };
  Totals all{columns};
  for (size_t entry = 0; entry < entries.size(); ++entry) {
    evaluate(entry_totals[entry], entries[entry].hits, entries[entry].values);
    // Figures are folded, not results: entries with the averages 10 / 2 = 5 and 20 / 1 = 20 give
    // 30 / 3 = 10 together, not 12.5.
    Fold(all, entry_totals[entry]);
  }
  evaluate(all, report.hits, report.values);
  return true;
}

}  // namespace kvo
