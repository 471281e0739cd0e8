#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Ratcliff/Obershelp "gestalt" matching of two sequences: the longest matching block first
// (ties to the earliest in a, then the earliest in b), then the same search on the parts left
// and right of it; junk and popular elements of b start no match (see SequenceMatcher). Word
// diffs and similarity scores elsewhere are defined by exactly the blocks, opcodes and ratios
// these rules give, so nothing here may be "improved".
namespace qz::sequence_match {

// a[A, A + Size) equals b[B, B + Size).
struct Match {
  int A = 0;
  int B = 0;
  int Size = 0;
  friend bool operator==(const Match&, const Match&) = default;
};

enum class OpTag { Equal, Replace, Delete, Insert };

// "equal", "replace", "delete" or "insert".
QString tag_text(OpTag Tag);

// a[I1, I2) becomes b[J1, J2).
struct Opcode {
  OpTag Tag = OpTag::Equal;
  int I1 = 0;
  int I2 = 0;
  int J1 = 0;
  int J2 = 0;
  friend bool operator==(const Opcode&, const Opcode&) = default;
};

template <class T>
struct ElementHash : std::hash<T> {};
template <>
struct ElementHash<QString> {
  std::size_t operator()(const QString& Value) const noexcept { return qHash(Value); }
};

// Compares an old sequence a with a new sequence b. Provided for T = QString (words, lines) and
// T = char32_t (the code points of a text; see text_matcher).
//
// IsJunk, when given, names elements of b that no match is built on; equal junk at the two ends
// of a match is still absorbed into it. With AutoJunk, a b of 200 or more elements has its
// "popular" elements (those occurring more than n / 100 + 1 times, n the length of b, the
// quotient rounded down) left out of the index too, though a match still grows over them. The
// matching blocks are computed once and cached, so one instance belongs to one thread.
template <class T>
class SequenceMatcher {
 public:
  using IsJunkFn = std::function<bool(const T&)>;

  SequenceMatcher(std::vector<T> A, std::vector<T> B, IsJunkFn IsJunk = {}, bool AutoJunk = true);

  // The longest block of a[Alo, Ahi) equal to a block of b[Blo, Bhi) that starts with no junk
  // element, extended over equal junk on both sides. Among equally long blocks the one starting
  // earliest in a, then earliest in b. An empty match is (Alo, Blo, 0). Ahi/Bhi of -1 stand for
  // the sequence's length.
  Match find_longest_match(int Alo = 0, int Ahi = -1, int Blo = 0, int Bhi = -1) const;

  // The non-adjacent matching blocks in increasing order, ending with (length of a, length of
  // b, 0).
  const std::vector<Match>& get_matching_blocks() const;

  // The edit steps from a to b, covering both sequences in order.
  std::vector<Opcode> get_opcodes() const;

  // 2 * M / T, M the matched elements, T the total length of both sequences; 1.0 when both are
  // empty.
  double ratio() const;
  // An upper bound of ratio() from the element counts alone.
  double quick_ratio() const;
  // An upper bound of quick_ratio() from the lengths alone.
  double real_quick_ratio() const;

  const std::vector<T>& a() const { return a_; }
  const std::vector<T>& b() const { return b_; }

 private:
  void chain_b(const IsJunkFn& IsJunk, bool AutoJunk);
  bool is_b_junk(const T& Element) const { return b_junk_.count(Element) != 0; }

  std::vector<T> a_;
  std::vector<T> b_;
  // Positions in b of every element that is neither junk nor popular, ascending.
  std::unordered_map<T, std::vector<int>, ElementHash<T>> b2j_;
  std::unordered_set<T, ElementHash<T>> b_junk_;
  mutable std::vector<Match> matching_blocks_;
  mutable bool has_matching_blocks_ = false;
};

extern template class SequenceMatcher<QString>;
extern template class SequenceMatcher<char32_t>;

// The code points of Text, so that a character matcher never splits a surrogate pair.
std::vector<char32_t> code_points(const QString& Text);

// A matcher over the code points of two texts; its indices count code points.
SequenceMatcher<char32_t> text_matcher(const QString& A, const QString& B,
                                       SequenceMatcher<char32_t>::IsJunkFn IsJunk = {},
                                       bool AutoJunk = true);

}  // namespace qz::sequence_match
