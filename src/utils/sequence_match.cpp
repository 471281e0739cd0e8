/*
 * Compares two sequences and reports their common blocks, the edit steps between them and
 * similarity scores. The constructor indexes the second sequence by element value, and
 * find_longest_match walks the first one against that index. get_matching_blocks runs it on ever
 * smaller ranges and caches the merged result, which get_opcodes and ratio both read. quick_ratio
 * and real_quick_ratio bypass the blocks and give cheaper upper bounds.
 */
#include "utils/sequence_match.h"

#include <QList>

#include <algorithm>
#include <iterator>
#include <tuple>

namespace qz::sequence_match {
namespace {

double calculate_ratio(int Matches, std::size_t Length) {
  // Three matches in two sequences of 4 give 2.0 * 3 / 8 = 0.75. Two empty sequences would divide
  // by zero, so they count as identical.
  return Length != 0 ? 2.0 * Matches / static_cast<double>(Length) : 1.0;
}

}  // namespace

QString tag_text(OpTag Tag) {
  switch (Tag) {
    case OpTag::Equal: return QStringLiteral("equal");
    case OpTag::Replace: return QStringLiteral("replace");
    case OpTag::Delete: return QStringLiteral("delete");
    case OpTag::Insert: return QStringLiteral("insert");
  }
  return QString();
}

template <class T>
SequenceMatcher<T>::SequenceMatcher(std::vector<T> A, std::vector<T> B, IsJunkFn IsJunk, bool AutoJunk)
    : a_(std::move(A)), b_(std::move(B)) {
  // Must run after b_ is filled, since the index is built from b_. IsJunk is used here and not
  // stored.
  chain_b(IsJunk, AutoJunk);
}

template <class T>
void SequenceMatcher<T>::chain_b(const IsJunkFn& IsJunk, bool AutoJunk) {
  const int Count = static_cast<int>(b_.size());
  // Positions are appended in rising order; find_longest_match relies on that when it stops at the
  // first position past its range.
  for (int Index = 0; Index < Count; ++Index) {
    b2j_[b_[static_cast<std::size_t>(Index)]].push_back(Index);
  }
  if (IsJunk) {
    for (auto It = b2j_.begin(); It != b2j_.end();) {
      if (IsJunk(It->first)) {
        b_junk_.insert(It->first);
        It = b2j_.erase(It);
      } else {
        ++It;
      }
    }
  }
  // Popular elements leave the index but are not junk: a match may still grow over them.
  if (AutoJunk && Count >= 200) {
    // Integer division: 250 elements give 250 / 100 + 1 = 3, so an element found 4 times is
    // dropped and one found 3 times stays.
    const std::size_t Limit = static_cast<std::size_t>(Count / 100 + 1);
    for (auto It = b2j_.begin(); It != b2j_.end();) {
      It = It->second.size() > Limit ? b2j_.erase(It) : std::next(It);
    }
  }
}

template <class T>
Match SequenceMatcher<T>::find_longest_match(int Alo, int Ahi, int Blo, int Bhi) const {
  if (Ahi < 0) {
    Ahi = static_cast<int>(a_.size());
  }
  if (Bhi < 0) {
    Bhi = static_cast<int>(b_.size());
  }
  // The empty answer is the corner of the range. The forward loops below can still extend it, so
  // ranges that open with equal popular elements match even though the index found nothing.
  int BestI = Alo;
  int BestJ = Blo;
  int BestSize = 0;

  // Row I holds, for each j touched, the length of the junk-free match ending at a[I], b[j].
  // Two dense rows hold it; each is cleared through the list of positions it touched, so a row
  // costs what it touches, not the length of b.
  std::vector<int> Previous(b_.size() + 1, 0);
  std::vector<int> Current(b_.size() + 1, 0);
  std::vector<int> PreviousTouched;
  std::vector<int> CurrentTouched;
  for (int I = Alo; I < Ahi; ++I) {
    CurrentTouched.clear();
    const auto Found = b2j_.find(a_[static_cast<std::size_t>(I)]);
    if (Found != b2j_.end()) {
      for (const int J : Found->second) {
        if (J < Blo) {
          continue;
        }
        if (J >= Bhi) {
          break;
        }
        // Extends the run that ended one step back in both sequences. For a = "xab" and b = "ab",
        // a[1] gives 1 at b[0], then a[2] finds Previous[0] = 1 and gives 2, so the block starts
        // at 2 - 2 + 1 = 1 in a and at 0 in b.
        const int K = (J > 0 ? Previous[static_cast<std::size_t>(J - 1)] : 0) + 1;
        Current[static_cast<std::size_t>(J)] = K;
        CurrentTouched.push_back(J);
        if (K > BestSize) {
          BestI = I - K + 1;
          BestJ = J - K + 1;
          BestSize = K;
        }
      }
    }
    // Row I - 1 is zeroed so that Current is blank after the swap. An element of a that is not
    // indexed leaves an empty row, which breaks the runs.
    for (const int J : PreviousTouched) {
      Previous[static_cast<std::size_t>(J)] = 0;
    }
    std::swap(Previous, Current);
    std::swap(PreviousTouched, CurrentTouched);
  }

  const auto AIs = [this](int I) -> const T& { return a_[static_cast<std::size_t>(I)]; };
  const auto BIs = [this](int J) -> const T& { return b_[static_cast<std::size_t>(J)]; };
  // Grow over equal non-junk elements (the popular ones), then over equal junk.
  while (BestI > Alo && BestJ > Blo && !is_b_junk(BIs(BestJ - 1)) && AIs(BestI - 1) == BIs(BestJ - 1)) {
    --BestI;
    --BestJ;
    ++BestSize;
  }
  while (BestI + BestSize < Ahi && BestJ + BestSize < Bhi && !is_b_junk(BIs(BestJ + BestSize)) &&
         AIs(BestI + BestSize) == BIs(BestJ + BestSize)) {
    ++BestSize;
  }
  // Ordinary elements beyond the absorbed junk are not taken in here; the search of the
  // neighbouring range finds them, which can leave touching blocks to merge.
  while (BestI > Alo && BestJ > Blo && is_b_junk(BIs(BestJ - 1)) && AIs(BestI - 1) == BIs(BestJ - 1)) {
    --BestI;
    --BestJ;
    ++BestSize;
  }
  while (BestI + BestSize < Ahi && BestJ + BestSize < Bhi && is_b_junk(BIs(BestJ + BestSize)) &&
         AIs(BestI + BestSize) == BIs(BestJ + BestSize)) {
    ++BestSize;
  }
  return Match{BestI, BestJ, BestSize};
}

template <class T>
const std::vector<Match>& SequenceMatcher<T>::get_matching_blocks() const {
  if (has_matching_blocks_) {
    return matching_blocks_;
  }
  const int La = static_cast<int>(a_.size());
  const int Lb = static_cast<int>(b_.size());
  // A stack, popped from the back, visits the ranges in the same order as the recursion would.
  std::vector<std::tuple<int, int, int, int>> Queue{{0, La, 0, Lb}};
  std::vector<Match> Blocks;
  while (!Queue.empty()) {
    const auto [Alo, Ahi, Blo, Bhi] = Queue.back();
    Queue.pop_back();
    const Match Found = find_longest_match(Alo, Ahi, Blo, Bhi);
    if (Found.Size == 0) {
      continue;
    }
    Blocks.push_back(Found);
    // A side is searched only if both sequences have elements left there. Each pushed range is
    // smaller than its parent, so the loop ends.
    if (Alo < Found.A && Blo < Found.B) {
      Queue.emplace_back(Alo, Found.A, Blo, Found.B);
    }
    if (Found.A + Found.Size < Ahi && Found.B + Found.Size < Bhi) {
      Queue.emplace_back(Found.A + Found.Size, Ahi, Found.B + Found.Size, Bhi);
    }
  }
  std::sort(Blocks.begin(), Blocks.end(), [](const Match& L, const Match& R) {
    return std::tie(L.A, L.B, L.Size) < std::tie(R.A, R.B, R.Size);
  });

  // Blocks that touch in both sequences become one.
  std::vector<Match> Merged;
  // Starts as (0, 0, 0), so a first block at the origin merges into it and one elsewhere replaces
  // it. Blocks (0, 0, 2) and (2, 2, 3) become (0, 0, 5).
  Match Pending;
  for (const Match& Block : Blocks) {
    if (Pending.A + Pending.Size == Block.A && Pending.B + Pending.Size == Block.B) {
      Pending.Size += Block.Size;
    } else {
      if (Pending.Size != 0) {
        Merged.push_back(Pending);
      }
      Pending = Block;
    }
  }
  if (Pending.Size != 0) {
    Merged.push_back(Pending);
  }
  // This closing empty block makes get_opcodes emit whatever follows the last real match.
  Merged.push_back(Match{La, Lb, 0});
  matching_blocks_ = std::move(Merged);
  has_matching_blocks_ = true;
  return matching_blocks_;
}

template <class T>
std::vector<Opcode> SequenceMatcher<T>::get_opcodes() const {
  std::vector<Opcode> Answer;
  int I = 0;
  int J = 0;
  for (const Match& Block : get_matching_blocks()) {
    // The gap before a block sets the tag. For a = "ab" and b = "xb", block (1, 1, 1) gives
    // Replace 0, 1, 0, 1 and then Equal 1, 2, 1, 2.
    if (I < Block.A && J < Block.B) {
      Answer.push_back({OpTag::Replace, I, Block.A, J, Block.B});
    } else if (I < Block.A) {
      Answer.push_back({OpTag::Delete, I, Block.A, J, Block.B});
    } else if (J < Block.B) {
      Answer.push_back({OpTag::Insert, I, Block.A, J, Block.B});
    }
    I = Block.A + Block.Size;
    J = Block.B + Block.Size;
    if (Block.Size != 0) {
      Answer.push_back({OpTag::Equal, Block.A, I, Block.B, J});
    }
  }
  return Answer;
}

template <class T>
double SequenceMatcher<T>::ratio() const {
  int Matches = 0;
  for (const Match& Block : get_matching_blocks()) {
    Matches += Block.Size;
  }
  return calculate_ratio(Matches, a_.size() + b_.size());
}

template <class T>
double SequenceMatcher<T>::quick_ratio() const {
  // Order is ignored: "ab" and "ba" score 1.0 here, while ratio() finds one matched element and
  // gives 0.5.
  std::unordered_map<T, int, ElementHash<T>> Available;
  for (const T& Element : b_) {
    ++Available[Element];
  }
  int Matches = 0;
  for (const T& Element : a_) {
    const auto Found = Available.find(Element);
    if (Found != Available.end() && Found->second > 0) {
      --Found->second;
      ++Matches;
    }
  }
  return calculate_ratio(Matches, a_.size() + b_.size());
}

template <class T>
double SequenceMatcher<T>::real_quick_ratio() const {
  const std::size_t La = a_.size();
  const std::size_t Lb = b_.size();
  return calculate_ratio(static_cast<int>(std::min(La, Lb)), La + Lb);
}

// The template bodies live in this file, so a further element type needs its own instantiation
// here to link.
template class SequenceMatcher<QString>;
template class SequenceMatcher<char32_t>;

std::vector<char32_t> code_points(const QString& Text) {
  const QList<uint> Codes = Text.toUcs4();
  return std::vector<char32_t>(Codes.begin(), Codes.end());
}

SequenceMatcher<char32_t> text_matcher(const QString& A, const QString& B,
                                       SequenceMatcher<char32_t>::IsJunkFn IsJunk, bool AutoJunk) {
  return SequenceMatcher<char32_t>(code_points(A), code_points(B), std::move(IsJunk), AutoJunk);
}

}  // namespace qz::sequence_match
