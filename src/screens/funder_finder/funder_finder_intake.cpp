/*
 * Turns a listed fund into a call in Call Intake and asks for it to be opened. A click reaches
 * add_to_call_intake, which opens the call the row already has, uses a saved page record, or
 * starts a background read that comes back through on_page_read; the last two paths meet in
 * create_and_open. The answer of a read finds its row again by fund id, because a refresh may have
 * replaced rows_ meanwhile. read_generation_ and reading_threads_ tie each answer to the work that
 * asked for it.
 */
#include "screens/funder_finder/funder_finder_screen.h"
#include "core/crash_logger.h"
#include "core/db.h"
#include "core/store_failure.h"


#include <algorithm>

namespace qz {

using funder_finder_screen::fill;

// The pointer leads into rows_ and dies when that vector is cleared or assigned again, so look the
// row up anew after a wait. The first match wins, and an id no longer listed gives null.
FundIntake* FunderFinderScreen::row_for(const QString& FundId) {
  for (FundIntake& Row : rows_) {
    if (Row.Fund.Id() == FundId) return &Row;
  }
  return nullptr;
}

void FunderFinderScreen::add_to_call_intake(const QString& FundId) {
  FundIntake* Row = row_for(FundId);
  if (Row == nullptr) return;
  if (Row->GrantCallId) {
    Q_EMIT OpenCallIntakeRequested(int(*Row->GrantCallId));
    return;
  }
  // A further click during the read does nothing; the entry goes when the answer arrives or
  // invalidate_work clears the map.
  if (reading_threads_.count(FundId) > 0) return;
  // Without a saved copy this is an empty object, so the search below finds nothing and the page
  // is read. A record whose source_kind is missing, empty or not text leads to a read as well.
  const json_text::Json Saved = cache_.load(FundId).value_or(json_text::Json::object());
  const auto Kind = Saved.find("source_kind");
  if (Kind != Saved.end() && Kind->is_string() && !Kind->get<std::string>().empty()) {
    Row->Record = funder_match::merged_record(Row->Fund, Saved);
    create_and_open(*Row);
    return;
  }
  // Set before render, so the row is drawn as being read. A refresh during the read sets the flag
  // again from reading_threads_.
  Row->IsReading = true;
  Row->FailedReason.clear();
  start_page_read(Row->Fund);
  render();
}

void FunderFinderScreen::on_page_read(int Generation, const PageReadResults& Results) {
  // An answer from before invalidate_work is dropped: a read started at generation 3 arrives when
  // the counter says 4. Its entry in reading_threads_ was cleared at the same time.
  if (Generation != read_generation_) return;
  for (const PageReadResult& Result : Results) {
    // Erased before the row is looked up, so a fund that left the list and comes back can be read
    // again.
    reading_threads_.erase(Result.FundId);
    FundIntake* Row = row_for(Result.FundId);
    if (Row == nullptr) continue;
    Row->IsReading = false;
    const bool IsRead = Result.Scraped && Result.Scraped->is_object() && !Result.Scraped->empty();
    if (IsRead) {
      Row->Record = funder_match::merged_record(Row->Fund, *Result.Scraped);
      Row->FailedReason.clear();
      try {
        cache_.save(Result.FundId, Row->Record);
      } catch (const OsError&) {
        // No saved copy: the next add reads the page again.
      }
    } else {
      // Row->Record keeps the listing's data here, and create_and_open still runs: an unreadable
      // page gives a thinner draft, not none.
      Row->FailedReason = Result.Reason.isEmpty() ? fund_scrape::UNREADABLE : Result.Reason;
    }
    // Follows the lines that set FailedReason, since note_for_failure chooses its text by it.
    read_note_ = IsRead ? QString() : note_for_failure(*Row);
    create_and_open(*Row);
  }
}

void FunderFinderScreen::create_and_open(FundIntake& Row) {
  std::vector<FundIntake> Made;
  try {
    // A database another program holds is waited for a moment only: the window keeps answering.
    Made = store_failure::briefly([&] {
      return funder_match::ensure_fund_calls({Row.Fund},
                                             std::map<QString, json_text::Json>{{Row.Fund.Id(), Row.Record}},
                                             organization_id_, &calls_, true, false);
    });
  } catch (const db::DbError& Failure) {
    // The store's own failure says what to do about it: a folder that takes no change, a full
    // disk, another program holding the file.
    log_exception(QStringLiteral("FunderFinderScreen::create_and_open"), Failure);
    read_note_ = store_failure::message(tr("This call was not added to Call Intake, as Quillora cannot save to"),
                                        Failure, QString(), calls_.DbPath);
    render();
    return;
  } catch (...) {
    // Caught here because this runs from Qt slots, and an exception must not leave a slot. The row
    // keeps no call id, so its button can try again.
    log_current_exception(QStringLiteral("FunderFinderScreen::create_and_open"));
    read_note_ = tr("Couldn't add this call to Call Intake. Try again.");
    render();
    return;
  }
  if (Made.empty() || !Made.front().GrantCallId) {
    render();
    return;
  }
  const FundIntake Item = Made.front();
  // Render rebuilds the cards and may empty the rows, so Row is not used after it.
  Row.GrantCallId = Item.GrantCallId;
  Row.WasCreated = Item.WasCreated;
  // CallsEnsured goes out before the request to open, so listeners hear of a new call first. A
  // call that existed already brings just the request.
  remember_created({Item});
  emit_created({Item});
  render();
  Q_EMIT OpenCallIntakeRequested(int(*Item.GrantCallId));
}

QString FunderFinderScreen::note_for_failure(const FundIntake& Row) const {
  const std::vector<std::pair<QString, QString>> Name{{QStringLiteral("{name}"), Row.Fund.FundName()}};
  if (Row.FailedReason == fund_scrape::OFFLINE) {
    return fill(tr("This computer is offline, so the draft for {name} uses the listing text."), Name);
  }
  return fill(tr("The call page for {name} could not be read, so the draft uses the listing text."), Name);
}

// Keeps created_ids_ free of duplicates and in the order of creation; rows that merely found an
// existing call are passed over.
void FunderFinderScreen::remember_created(const std::vector<FundIntake>& Made) {
  for (const FundIntake& Item : Made) {
    if (!Item.WasCreated || !Item.GrantCallId) continue;
    if (std::find(created_ids_.begin(), created_ids_.end(), *Item.GrantCallId) == created_ids_.end()) {
      created_ids_.push_back(*Item.GrantCallId);
    }
  }
}

void FunderFinderScreen::emit_created(const std::vector<FundIntake>& Made) {
  QList<int> Ids;
  for (const FundIntake& Item : Made) {
    if (Item.WasCreated && Item.GrantCallId) Ids.append(int(*Item.GrantCallId));
  }
  if (!Ids.isEmpty()) Q_EMIT CallsEnsured(Ids);
}

// Names from the whole merged list, not just the resolved country's. A failure gives an empty list
// rather than a partial one.
QStringList FunderFinderScreen::fund_names() const {
  QStringList Names;
  try {
    for (const FundCall& Fund : all_funds()) Names.append(Fund.FundName());
  } catch (...) {
    log_current_exception(QStringLiteral("FunderFinderScreen::fund_names"));
    return {};
  }
  return Names;
}

}  // namespace qz
