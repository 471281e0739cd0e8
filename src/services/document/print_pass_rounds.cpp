#include "services/document/print_page_rule_pass.h"

#include <QTextCursor>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The pass over a whole document whose stretches between the writer's page breaks are decided
// side by side, in rounds.
namespace qz::print_layout::detail {

int PageRulePass::lay_out_in_rounds() {
  // A step belongs to the stretch of its next item; NewStretch[Step]: that item, or one of the
  // items that do not print in front of it, opens a stretch. A break of the writer's behind a line
  // that runs past its page's foot (a picture taller than a page) starts no page of its own: what
  // follows it stands on the page that line ends on, where whatever comes before moves it, so it
  // opens no stretch.
  const auto bottom_page = [&](const RootItem& Item) {
    const QRectF Box = Item.Frame != nullptr ? Layout->frameBoundingRect(Item.Frame) : Layout->blockBoundingRect(Item.Block);
    return page_index_at(std::max(Box.top(), Box.bottom() - 1), PageHeight);
  };
  const auto starts_its_page = [&](std::size_t Item) {
    return page_index_at(top_of(Items[Item]), PageHeight) > bottom_page(Items[Item - 1]);
  };
  std::vector<bool> NewStretch(Printed.size(), false);
  for (std::size_t Step = 0; Step + 1 < Printed.size(); ++Step) {
    for (std::size_t Item = Printed[Step] + 1; Item <= Printed[Step + 1]; ++Item)
      NewStretch[Step] = NewStretch[Step] || (opens_stretch(Items, Item) && starts_its_page(Item));
  }
  // What a stretch set and kept, with the step that set it: a break before the printed item
  // Start, or a picture's size.
  struct Kept {
    std::size_t Step = 0;
    std::size_t Start = 0;
    std::optional<int> Picture;
    std::size_t Item = 0;  // the picture's, and its line's height at its own size
    double Height = 0;
  };
  // A picture the rule looked at on the page its paragraph started on then, at a step whose next
  // item it is, before everything in front of it was settled.
  struct Guess {
    std::size_t Step = 0;
    std::size_t Item = 0;
    int Page = 0;
    PictureSizing Sizing;
    bool IsDecided = false;
    std::optional<std::size_t> KeptTry;  // the size it kept, if any
    double BottomOnPage = 0;             // where its paragraph then ended on its page
    double TopOnPage = 0;                // where its paragraph then started on its page
    int LanePage = 0;                    // the page its stretch's first item then started on
  };
  struct Lane {
    std::size_t First = 0;  // its first step
    std::size_t Step = 0;
    std::size_t End = 0;
    std::optional<std::size_t> SetAt;     // a break set last round, before this printed item
    bool IsPictureDone = false;           // the picture rule has run for the next item of Step
    std::optional<PictureSizing> Sizing;  // a picture given the size Sizing->Scales[Try] last round
    std::size_t Try = 0;
    bool IsSizingGuessed = false;  // and its guess is the last one
    std::optional<std::size_t> Resizing;  // the guess whose picture was given its size for its new page
    std::vector<Kept> Made;
    std::vector<Guess> Guesses;
    // Breaks set ahead with the one at SetAt, as predicted from one layout: (Start, Step) in
    // document order, each still to be checked once the lane reaches it.
    std::vector<std::pair<std::size_t, std::size_t>> Predicted;
    // The step at which the layout last did not bear out the breaks set ahead: the lane walks it
    // on without predicting, or it would set and take away the same breaks for ever.
    std::optional<std::size_t> NotBorneOutAt;
    // The spaces taken away from the table after the step that read them, for that step to read
    // it without them: they go back should the step set its break all the same.
    std::optional<std::pair<std::size_t, RowSpaces>> Unspaced;
    // The spaces taken away from the table the break at SetAt sent on, which the rows rule
    // measured where it stood without that break: they go back should the break go.
    std::optional<std::pair<QTextTable*, RowSpaces>> SentOnUnspaced;
    // The lone picture behind the headings the break at SetAt did not bring together with them:
    // the size it had (UnderWas), given its own first when that was another; then the size
    // Scales[UnderTry] of those the picture rule gives it where the break leaves it.
    std::optional<double> UnderWas;
    std::optional<PictureSizing> UnderBreak;
    std::size_t UnderTry = 0;
    // Where its first item stood on its page when the lane last looked, and how often it went
    // back to its start since that place moved.
    std::optional<double> FirstOnPage;
    std::size_t Redone = 0;
    // The printed items it set or took a break away before last round, and its first item when
    // it took the row spaces away from that table or gave them back.
    std::vector<std::size_t> Changed;
    bool is_done() const { return Step >= End && !SetAt && !Sizing; }
  };
  std::vector<Lane> Lanes;
  for (std::size_t Step = Restart.Step; Step + 1 < Printed.size(); ++Step) {
    if (Lanes.empty() || NewStretch[Step]) {
      Lanes.emplace_back();
      Lanes.back().First = Lanes.back().Step = Step;
    }
    Lanes.back().End = Step + 1;
  }
  const double PictureSlack = picture_slack(Document, Band);
  const auto paragraph_top = [&](std::size_t Item) { return Layout->blockBoundingRect(Items[Item].Block).top(); };
  const auto page_of_paragraph = [&](std::size_t Item) { return page_index_at(paragraph_top(Item), PageHeight); };
  const auto bottom_on_page = [&](std::size_t Item) {
    return Layout->blockBoundingRect(Items[Item].Block).bottom() - page_of_paragraph(Item) * as_laid_out(PageHeight);
  };
  const auto top_on_page = [&](std::size_t Item) {
    return paragraph_top(Item) - page_of_paragraph(Item) * as_laid_out(PageHeight);
  };
  // The page the first item of Lane's stretch starts on: the stretches in front move it by whole
  // pages only, for it opens a page.
  const auto lane_page = [&](const Lane& Lane) { return page_index_at(top_at(Printed[Lane.First + 1]), PageHeight); };
  const auto first_on_page = [&](const Lane& Lane) {
    const double Top = top_at(Printed[Lane.First + 1]);
    return Top - page_index_at(Top, PageHeight) * as_laid_out(PageHeight);
  };
  std::vector<std::size_t> ToSet;
  std::vector<std::size_t> ToTakeAway;
  std::vector<std::pair<int, double>> ToSize;
  std::vector<QTextTable*> ToUnspace;
  std::vector<std::pair<QTextTable*, RowSpaces>> ToRespace;
  // Whether a step sees to a heading it keeps with its text.
  const auto keeps_at = [&](std::size_t Index) {
    return keeps_at_step(Index) && !NewStretch[Index];
  };
  // The breaks a lane would set after the break before the printed item Start its Step sets now,
  // were line heights all it took: worked out on the layout at hand, each with the breaks
  // before it in place, as long as the prediction places the stretch where the layout has it
  // now, each break brings its headings together with their text, and what a break's check
  // reads stands before the next break.
  const auto predict = [&](const Lane& Lane, std::size_t Start,
                           std::size_t Step) -> std::vector<std::pair<std::size_t, std::size_t>> {
    const std::size_t First = Printed[Start];
    std::optional<std::vector<BlockPlace>> Now = Prediction.place(First, Printed[Lane.End], {});
    // Only as far as the prediction places the items where the layout has them: each step reads
    // the item after its own.
    if (Now) Now->resize(Prediction.agreeing(*Now, First));
    std::size_t End = Start;
    while (Now && End < Lane.End && Printed[End + 1] < First + Now->size()) ++End;
    if (!Now || End <= Step) return {};
    // A table whose first rows hold spaces the rows rule measured where it no longer stands is
    // read by its own step without them (see the heading step below): read with them, the
    // prediction would keep a break those spaces alone call for.
    // A run of headings longer than a page sets a break on every page, each before an item the
    // check of the one in front reads: they go in together (see is_together_before).
    return breaks_after(
        Start, Step, End, keeps_at,
        [&](std::size_t Index, const std::vector<BlockPlace>&, std::size_t) {
          return unsettled_spaced_table(Printed[Index + 1]) != nullptr;
        },
        nullptr, nullptr, std::nullopt, true);
  };
  // The break set ahead that moves what the check of the break set at Step reads, Lane's next one
  // when it goes before the item after Step or in front of it.
  const auto chained_after = [&](const Lane& Lane, std::size_t Step) -> std::optional<std::size_t> {
    if (Lane.Predicted.empty() || Lane.Predicted.front().first > Step + 1) return std::nullopt;
    return Lane.Predicted.front().first;
  };
  // Whether the break before the printed item Start, set by the step Step, brought the headings
  // together with their text in the layout without the break set ahead with it before the printed
  // item Next, which moved that text on: as the walk that sets one break a round checks it, read
  // from the prediction of the items from Next on without that break, behind the layout in front
  // of it. Nothing when the prediction does not place them.
  const auto is_together_before = [&](std::size_t Start, std::size_t Step, std::size_t Next) -> std::optional<bool> {
    const std::size_t First = Printed[Next];
    const std::optional<std::vector<BlockPlace>> Without = Prediction.place_all(First, Printed[Step + 1], {});
    if (!Without) return std::nullopt;
    const auto [Page, TextPage, LastLinePage, Top] = predicted_pages(*Without, First);
    return Page(Start) == TextPage(Step + 1);
  };
  // Takes away the breaks Lane set ahead and has not checked yet.
  const auto take_away_predicted = [&](Lane& Lane) {
    for (const auto& [Start, Step] : Lane.Predicted) ToTakeAway.push_back(Start);
    Lane.Predicted.clear();
  };
  // The check of the next break Lane set ahead, (Start, Step), once the lane has gone on to
  // the step that reads the item the break moves. The layout has the break in place, but the
  // steps from there to Step decide on the layout without it: they are decided on the
  // prediction of where the items would stand without it, from what the layout has in front
  // of the break. The break stands when those steps set no break but this one, the prediction
  // places the items up to the one after Step where the layout has them with the break, and
  // the break brings the headings together with their text; the lane then goes on after Step.
  // When the layout and the prediction disagree, the breaks set ahead are taken away and the
  // lane goes on from where it stands.
  // A break followed by one set ahead that moves what its check reads is checked on the
  // prediction without that one, and the layout is asked to have the items in front of that one
  // only where the prediction places them; should the prediction not bring the headings together,
  // the layout tells, as for a break not borne out.
  const auto check_predicted = [&](Lane& Lane) {
    const auto [Start, Step] = Lane.Predicted.front();
    const std::optional<std::size_t> Chained =
        Lane.Predicted.size() > 1 && Lane.Predicted[1].first <= Step + 1 ? std::optional(Lane.Predicted[1].first)
                                                                          : std::nullopt;
    const std::optional<bool> ChainedTogether =
        Chained ? is_together_before(Start, Step, *Chained) : std::optional<bool>(true);
    if (ChainedTogether != true ||
        !bears_out_break(Lane.Step, Start, Step, keeps_at, nullptr,
                         Chained ? std::optional(Printed[*Chained]) : std::nullopt)) {
      Lane.NotBorneOutAt = Lane.Step;
      take_away_predicted(Lane);
      return;
    }
    Lane.Predicted.erase(Lane.Predicted.begin());
    if (Chained || is_together(Start, Step)) {
      Lane.Made.push_back({Step, Start, std::nullopt, 0, 0.0});
    } else {
      ToTakeAway.push_back(Start);
      take_away_predicted(Lane);
    }
    Lane.Step = Step + 1;
    Lane.IsPictureDone = false;
  };
  // Sends Lane back to Step: what it set from there on is taken away.
  const auto reopen = [&](Lane& Lane, std::size_t Step) {
    const auto From = std::stable_partition(Lane.Made.begin(), Lane.Made.end(),
                                            [Step](const Kept& K) { return K.Step < Step; });
    for (auto It = From; It != Lane.Made.end(); ++It) {
      if (It->Picture) {
        ToSize.emplace_back(*It->Picture, 0.0);
      } else {
        ToTakeAway.push_back(It->Start);
      }
    }
    Lane.Made.erase(From, Lane.Made.end());
    if (Lane.SetAt) ToTakeAway.push_back(*std::exchange(Lane.SetAt, std::nullopt));
    if (Lane.UnderWas) {
      // The picture rule sizes it again at its step.
      if (const std::optional<int> Picture = Prediction.picture_of(Printed[Lane.Step + 1])) ToSize.emplace_back(*Picture, 0.0);
      Lane.UnderWas.reset();
      Lane.UnderBreak.reset();
    }
    take_away_predicted(Lane);
    if (Lane.Sizing) ToSize.emplace_back(std::exchange(Lane.Sizing, std::nullopt)->Position, 0.0);
    // The row spaces a step from there on took away to read the table without them go back: the
    // steps in front of it, walked again, would drop them.
    if (Lane.Unspaced && Lane.Unspaced->first >= Step) {
      ToRespace.emplace_back(qobject_cast<QTextTable*>(Items[Printed[Lane.Unspaced->first + 1]].Frame),
                             std::move(Lane.Unspaced->second));
      Lane.Unspaced.reset();
    }
    std::erase_if(Lane.Guesses, [Step](const Guess& G) { return G.Step >= Step; });
    Lane.Step = Step;
    Lane.IsPictureDone = false;
    Lane.Resizing.reset();
  };
  // Looks again at the guesses of Lane in order, and stops at one that needs a change: the
  // stretches in front moved its picture's page since. Its size for the new page is set in place
  // when it kept the first size tried before and nothing of its own stretch moved it on its page;
  // otherwise the lane goes back to it. A page the lane's own changes alone moved it to (its
  // heading's break, say) needs none: the rule sized it before those, where it stood, as a walk
  // with everything in front settled sizes it, and the break then keeps the size it found. When
  // everything in front of the lane is settled (IsFinal), the guesses in front of that one are
  // settled too. Returns whether the lane waits for a change.
  const auto check_guesses = [&](Lane& Lane, bool IsFinal) {
    for (std::size_t Index = 0; Index < Lane.Guesses.size() && Lane.Guesses[Index].IsDecided;) {
      Guess& G = Lane.Guesses[Index];
      const int LaneMoved = lane_page(Lane) - G.LanePage;
      if (LaneMoved != 0 && top_on_page(G.Item) != G.TopOnPage) {
        const std::size_t Changes = ToTakeAway.size() + ToSize.size() + ToRespace.size();
        reopen(Lane, G.Step);
        return ToTakeAway.size() + ToSize.size() + ToRespace.size() != Changes;
      }
      const int Page = LaneMoved == 0 ? G.Page : page_of_paragraph(G.Item);
      // Moved by whole pages: where the picture stands on its page and its own height are as
      // then, only the sizes to try follow the new page.
      const std::vector<double> Scales = Page == G.Page ? std::vector<double>()
                                                        : picture_scales(Items[G.Item].Block, paragraph_top(G.Item),
                                                                         G.Sizing.Height, Band);
      // Moved by whole pages, a picture that kept the first size tried may have the size for its
      // new page already: it stays as it is when what follows still stands as it stood on its page.
      // That size is worked out from a top reached by other sums than the one it was sized at,
      // and a scale that differs from the one it has in its last digits only lays it out at the
      // size it has.
      const bool HasItsSize = G.KeptTry == 0u && !Scales.empty() &&
                              Prediction.gives_the_same_size(G.Item, Scales.front(), Prediction.scale_now(G.Item)) &&
                              picture_stays(Document, Items[G.Item], Band) && bottom_on_page(G.Item) == G.BottomOnPage;
      if (Page == G.Page || (!G.KeptTry && Scales.empty()) || HasItsSize) {
        G.Page = Page;
        G.LanePage += LaneMoved;
        if (IsFinal && Index == 0) {
          Lane.Guesses.erase(Lane.Guesses.begin());
        } else {
          ++Index;
        }
        continue;
      }
      if (G.KeptTry == 0u && !Scales.empty()) {
        // The first size for the new page; what follows stands as it did if the picture still
        // stays and its paragraph ends where it ended on its page.
        ToSize.emplace_back(G.Sizing.Position, Scales.front());
        G.Page = Page;
        G.LanePage += LaneMoved;
        Lane.Resizing = Index;
        return true;
      }
      const std::size_t Changes = ToTakeAway.size() + ToSize.size() + ToRespace.size();
      reopen(Lane, G.Step);
      return ToTakeAway.size() + ToSize.size() + ToRespace.size() != Changes;
    }
    return false;
  };
  // Each round moves a lane on or makes the one change it waits for; a picture sent back to its
  // step and a prediction taken away send a lane back only so far. The bound is far above what
  // any document takes: passed, the breaks still waiting for their check are taken away and the
  // pages stay as the layout has them.
  const std::size_t MostRounds = 4 * Printed.size() + 64;
  for (std::size_t Round = 0;; ++Round) {
    ToSet.clear();
    ToTakeAway.clear();
    ToSize.clear();
    ToUnspace.clear();
    ToRespace.clear();
    if (Round == MostRounds) {
      static std::atomic_bool IsLogged{false};
      note_walk_cut_short("in rounds", MostRounds, IsLogged);
      for (Lane& Lane : Lanes) {
        if (Lane.SetAt) ToTakeAway.push_back(*std::exchange(Lane.SetAt, std::nullopt));
        if (Lane.UnderWas) {
          if (const std::optional<int> Picture = Prediction.picture_of(Printed[Lane.Step + 1]))
            ToSize.emplace_back(*Picture, *Lane.UnderWas);
          Lane.UnderWas.reset();
          Lane.UnderBreak.reset();
        }
        take_away_predicted(Lane);
      }
      if (!ToTakeAway.empty())
        Runner([&](QTextCursor& Cursor) {
          const FormatChangeRunner Here = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
          for (const std::size_t Start : ToTakeAway) set_computed_break(printed(Start), false, Here);
          for (const auto& [Position, Scale] : ToSize) set_picture_scale(Position, Scale, Here);
        });
      break;
    }
    // Every stretch in front has gone to its end, with every picture it looked at settled.
    bool IsSettledSoFar = true;
    for (Lane& Lane : Lanes) {
      bool Waits = false;
      const std::size_t SetBefore = ToSet.size();
      const std::size_t TakenBefore = ToTakeAway.size();
      const std::size_t UnspacedBefore = ToUnspace.size();
      const std::size_t RespacedBefore = ToRespace.size();
      // The lane decided its stretch where its first item stood on its page then. A change in
      // front that moved it by other than whole pages (a picture in front sized, a line in front
      // pushed on) leaves those decisions standing on a layout that is gone: the lane decides its
      // stretch again from its start. Only what stands in front moves that item, and that
      // settles, yet the bound keeps a lane from going back for ever. A break the lane itself set
      // or took away before its first item or in front of it moves it, not what stands in front:
      // a heading kept with its text, or, for the lane the pass starts with, the item its first
      // step keeps with the first; and so do the row spaces it took away from a table that is its
      // first item, or gave back.
      const double OnPage = first_on_page(Lane);
      const bool IsOwnMove = std::any_of(Lane.Changed.begin(), Lane.Changed.end(),
                                         [&](std::size_t Start) { return Start <= Lane.First + 1; });
      if (Lane.FirstOnPage && !IsOwnMove && std::abs(OnPage - *Lane.FirstOnPage) > 0.001 &&
          Lane.Redone < 2 * (Lane.End - Lane.First) + 8) {
        ++Lane.Redone;
        const std::size_t Changes = ToTakeAway.size() + ToSize.size() + ToRespace.size();
        reopen(Lane, Lane.First);
        Waits = ToTakeAway.size() + ToSize.size() + ToRespace.size() != Changes;
      }
      Lane.FirstOnPage = OnPage;
      if (!Waits && Lane.Resizing) {
        const Guess& G = Lane.Guesses[*std::exchange(Lane.Resizing, std::nullopt)];
        if (!picture_stays(Document, Items[G.Item], Band) || bottom_on_page(G.Item) != G.BottomOnPage) {
          reopen(Lane, G.Step);
          Waits = true;
        }
      }
      if (!Waits) Waits = check_guesses(Lane, IsSettledSoFar);
      const bool IsForGood =
          IsSettledSoFar && Lane.Guesses.empty() && ToSet.empty() && ToTakeAway.empty() && ToSize.empty();
      if (!Waits && Lane.SetAt) {
        const std::size_t Start = *Lane.SetAt;
        const std::size_t Next = Printed[Lane.Step + 1];
        const std::optional<std::size_t> Chained = chained_after(Lane, Lane.Step);
        const std::optional<bool> ChainedTogether =
            Chained ? is_together_before(Start, Lane.Step, *Chained) : std::nullopt;
        if (Chained && ChainedTogether != true) {
          // The layout tells, once the breaks set ahead are gone.
          take_away_predicted(Lane);
          Waits = true;
        }
        const bool IsTogether = Chained ? ChainedTogether == true : is_together(Start, Lane.Step);
        // A lone picture behind the headings, at the size the picture rule gave it where it stood,
        // that does not fit under them where the break leaves them gets the sizes the rule gives
        // it there, as the walk gives them (see lay_out_after_edit), a round each: its own first
        // when it had another, then the first at which it stays there. Should they still not come
        // together, it gets its size back with the break taken away.
        const std::optional<int> Picture = Prediction.picture_of(Next);
        if (Lane.UnderBreak && !picture_stays(Document, Items[Next], Band)) {
          const std::vector<double>& Scales = Lane.UnderBreak->Scales;
          while (Lane.UnderTry + 1 < Scales.size() &&
                 Prediction.gives_the_same_size(Next, Scales[Lane.UnderTry + 1], Prediction.scale_now(Next)))
            ++Lane.UnderTry;
          if (++Lane.UnderTry < Scales.size()) {
            ToSize.emplace_back(Lane.UnderBreak->Position, Scales[Lane.UnderTry]);
            Waits = true;
          }
        } else if (!Lane.UnderWas && !IsTogether && !Lane.SentOnUnspaced && Picture &&
                   printed_keeps_with_next(Lane.Step)) {
          Lane.UnderWas = Prediction.scale_now(Next);
          if (*Lane.UnderWas != 0) {
            ToSize.emplace_back(*Picture, 0.0);
            Waits = true;
          }
        }
        if (!Waits && Lane.UnderWas && !Lane.UnderBreak && !IsTogether) {
          if (PictureSizing Sizing = picture_sizing(Document, Items[Next], Items[Next - 1], Band); !Sizing.Scales.empty()) {
            ToSize.emplace_back(Sizing.Position, Sizing.Scales.front());
            Lane.UnderBreak = std::move(Sizing);
            Lane.UnderTry = 0;
            Waits = true;
          }
        }
        // A table the break sent on with the spaces the rows rule measured where it stood without
        // it is read without them, next round, whether or not it seems together with its headings
        // with them: they hold for where the table stood, not where the break leaves it, and the
        // walk reads it as the rule spaces it there. Kept on those spaces, the break would go once
        // the rule spaced the table where it now stands and come back with the spaces it had
        // without the break: the two rules would go round, and the walk and a whole pass stop at
        // different points of that round. A picture given a size is looked at first.
        if (Waits) {
          // The break is looked at again next round, with the picture at that size.
        } else if (QTextTable* SentOn = !Lane.SentOnUnspaced ? sent_on_spaced_table(Printed[Lane.Step + 1]) : nullptr) {
          Lane.SentOnUnspaced.emplace(SentOn, row_spaces_of(*SentOn));
          ToUnspace.push_back(SentOn);
          Waits = true;
        } else {
          Lane.SetAt.reset();
          if (IsTogether) {
            Lane.Made.push_back({Lane.Step, Start, std::nullopt, 0, 0.0});
            if (Lane.UnderBreak && Prediction.scale_now(Next) != 0)
              Lane.Made.push_back({Lane.Step, 0, Lane.UnderBreak->Position, Next, Lane.UnderBreak->Height});
          } else {
            // The lane goes on once the break is gone again, and those set ahead with it.
            ToTakeAway.push_back(Start);
            if (Lane.UnderWas && Picture && Prediction.scale_now(Next) != *Lane.UnderWas)
              ToSize.emplace_back(*Picture, *Lane.UnderWas);
            if (Lane.SentOnUnspaced)
              ToRespace.emplace_back(Lane.SentOnUnspaced->first, std::move(Lane.SentOnUnspaced->second));
            take_away_predicted(Lane);
            Waits = true;
          }
          Lane.SentOnUnspaced.reset();
          Lane.UnderWas.reset();
          Lane.UnderBreak.reset();
          ++Lane.Step;
          Lane.IsPictureDone = false;
        }
      }
      if (!Waits && Lane.Sizing) {
        const PictureSizing& Sizing = *Lane.Sizing;
        const std::size_t Item = Printed[Lane.Step + 1];
        const bool Stays = picture_stays(Document, Items[Item], Band);
        // A next size at which the layout gives the picture the size it has (the block's line
        // height counted as well where it is the line's own) leaves it where it did not stay: it
        // is no change to write, and the one after it is tried.
        while (!Stays && Lane.Try + 1 < Sizing.Scales.size() &&
               Prediction.gives_the_same_size(Item, Sizing.Scales[Lane.Try + 1], Prediction.scale_now(Item)))
          ++Lane.Try;
        if (Stays) {
          Lane.Made.push_back({Lane.Step, 0, Sizing.Position, Item, Sizing.Height});
          if (Lane.IsSizingGuessed) {
            Lane.Guesses.back().IsDecided = true;
            Lane.Guesses.back().KeptTry = Lane.Try;
            Lane.Guesses.back().BottomOnPage = bottom_on_page(Item);
          }
          Lane.Sizing.reset();
        } else if (++Lane.Try < Sizing.Scales.size()) {
          ToSize.emplace_back(Sizing.Position, Sizing.Scales[Lane.Try]);
          Waits = true;
        } else {
          ToSize.emplace_back(Sizing.Position, 0.0);
          if (Lane.IsSizingGuessed) Lane.Guesses.back().IsDecided = true;
          Lane.Sizing.reset();
          Waits = true;
        }
      }
      while (!Waits && Lane.Step < Lane.End) {
        if (!Lane.Predicted.empty() && Lane.Step + 1 >= Lane.Predicted.front().first) {
          const std::size_t Changes = ToTakeAway.size();
          check_predicted(Lane);
          Waits = ToTakeAway.size() != Changes;
          continue;
        }
        const std::size_t Index = Lane.Step;
        const std::size_t Next = Printed[Index + 1];
        // What follows an item settles first: a heading then goes with a picture that stays.
        // Only a picture whose line did not fit under what stands before it may change.
        if (!Lane.IsPictureDone) {
          Lane.IsPictureDone = true;
          if (!picture_surely_stays(Document, Items[Next], Items[Next - 1], Band, PictureSlack)) {
            PictureSizing Sizing = picture_sizing(Document, Items[Next], Items[Next - 1], Band);
            Lane.IsSizingGuessed = !IsForGood && Sizing.FollowsPage;
            if (Lane.IsSizingGuessed)
              Lane.Guesses.push_back({Index, Next, page_of_paragraph(Next), Sizing, Sizing.Scales.empty(), std::nullopt,
                                      0.0, top_on_page(Next), lane_page(Lane)});
            if (!Sizing.Scales.empty()) {
              ToSize.emplace_back(Sizing.Position, Sizing.Scales.front());
              Lane.Sizing = std::move(Sizing);
              Lane.Try = 0;
              break;
            }
          }
        }
        // Across a break of the writer's nothing comes together.
        if (keeps_at(Index)) {
          // Read without the spaces a long table's first rows hold where it no longer stands,
          // as the walk reads it (see lay_out_after_edit): the step looks again next round. So
          // whether or not it would set a break with them: measured behind a break now gone, the
          // space under a kept row may hold that row's lines on the page in front, past its foot,
          // where the rule would not leave them, and keep the table seemingly with its heading.
          if (auto* Table = unsettled_spaced_table(Next)) {
            Lane.Unspaced.emplace(Index, row_spaces_of(*Table));
            ToUnspace.push_back(Table);
            Waits = true;
            break;
          }
          if (const std::optional<std::size_t> Start = heading_break_start(Index)) {
            if (!Lane.Predicted.empty()) {
              // The breaks set ahead were predicted without this one.
              take_away_predicted(Lane);
              Waits = true;
              break;
            }
            // A break that would not bring the headings together with their text is set and taken
            // away again, which leaves the layout as it stands: where the prediction tells so, the
            // lane goes on without writing either.
            if (Predicts && Lane.NotBorneOutAt != Index && !is_table(Items[Next]) &&
                !(Lane.Unspaced && Lane.Unspaced->first == Index)) {
              const std::optional<std::vector<BlockPlace>> With =
                  Prediction.place_all(Printed[*Start], Next, {Printed[*Start]});
              if (With) {
                const auto [WithPage, WithTextPage, WithLastLinePage, WithTop] = predicted_pages(*With, Printed[*Start]);
                if (WithPage(*Start) != kept_text_page(Index, WithTextPage, WithLastLinePage)) {
                  Lane.Unspaced.reset();
                  ++Lane.Step;
                  Lane.IsPictureDone = false;
                  continue;
                }
              }
            }
            if (Lane.Unspaced && Lane.Unspaced->first == Index)
              ToRespace.emplace_back(qobject_cast<QTextTable*>(Items[Next].Frame), std::move(Lane.Unspaced->second));
            Lane.Unspaced.reset();
            ToSet.push_back(*Start);
            Lane.SetAt = Start;
            // The breaks that would follow go in with it.
            if (Predicts && Lane.NotBorneOutAt != Index) Lane.Predicted = predict(Lane, *Start, Index);
            for (const auto& Ahead : Lane.Predicted) ToSet.push_back(Ahead.first);
            break;
          }
          Lane.Unspaced.reset();
        }
        ++Lane.Step;
        Lane.IsPictureDone = false;
      }
      Lane.Changed.assign(ToSet.begin() + std::ptrdiff_t(SetBefore), ToSet.end());
      Lane.Changed.insert(Lane.Changed.end(), ToTakeAway.begin() + std::ptrdiff_t(TakenBefore), ToTakeAway.end());
      if (const QTextFrame* First = Items[Printed[Lane.First + 1]].Frame;
          First != nullptr &&
          (std::find(ToUnspace.begin() + std::ptrdiff_t(UnspacedBefore), ToUnspace.end(), First) != ToUnspace.end() ||
           std::any_of(ToRespace.begin() + std::ptrdiff_t(RespacedBefore), ToRespace.end(),
                       [First](const auto& Respace) { return Respace.first == First; })))
        Lane.Changed.push_back(Lane.First + 1);
      IsSettledSoFar = IsSettledSoFar && !Waits && Lane.is_done() && Lane.Guesses.empty();
    }
    if (ToSet.empty() && ToTakeAway.empty() && ToSize.empty() && ToUnspace.empty() && ToRespace.empty()) {
      // A picture sized this round, behind stretches settled by then, is looked at again next.
      if (std::all_of(Lanes.begin(), Lanes.end(), [](const auto& L) { return L.Guesses.empty(); })) break;
      continue;
    }
    Runner([&](QTextCursor& Cursor) {
      const FormatChangeRunner Here = [&Cursor](const std::function<void(QTextCursor&)>& Change) { Change(Cursor); };
      for (const std::size_t Start : ToSet) set_computed_break(printed(Start), true, Here);
      for (const std::size_t Start : ToTakeAway) set_computed_break(printed(Start), false, Here);
      for (const auto& [Position, Scale] : ToSize) set_picture_scale(Position, Scale, Here);
      for (QTextTable* Table : ToUnspace) take_row_spaces_away(*Table);
      for (auto& [Table, Spaces] : ToRespace) give_row_spaces(*Table, Spaces);
    });
  }
  int Made = 0;
  for (const Lane& Lane : Lanes) {
    Made += int(Lane.Made.size());
    for (const Kept& K : Lane.Made)
      if (K.Picture) Sized.emplace_back(item_start(Items[K.Item]), K.Height);
  }
  return Made;
}

}  // namespace qz::print_layout::detail
