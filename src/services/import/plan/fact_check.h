#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <QDate>

#include <optional>
#include <utility>

// No invented facts: every number, amount, percentage, date or year and every capitalised
// proper name a generated sentence states must be among the organisation's own facts, or the
// sentence is removed whole, never repaired. Pure functions; no logging; any thread.
namespace qz {

// What generated text may state, built once from the organisation's fact texts and today's date
// and only read afterwards (by several threads at once).
struct AllowedFacts {
  QSet<QString> Numbers;  // normalised numbers
  QSet<QString> Names;    // lower-case words of the fact texts, and whole extra names
  QString Text;           // all fact texts and the date line, lower-cased

  // An empty normalised number (no digit at all) is allowed; otherwise it must be in Numbers.
  bool allows_number(const QString& Token) const;
  // Allowed when empty, when held whole in Names or inside Text, or when every word but the
  // connectors is in Names or, capitalised, a word that is never taken for an invented name.
  bool allows_name(const QString& Name) const;
};

struct FactCheckResult {
  QString Text;          // the kept sentences joined by single blanks
  QStringList Removed;   // the removed sentences, in draft order
  QStringList Offending; // per removed sentence: its failing dates and numbers, then its names
};

}  // namespace qz

namespace qz::import_fact_check {

// What generated text may state, from the organisation's fact texts (empty ones skipped) and
// Today (the local date when absent): each text's normalised numbers, with the lakh and crore
// figures of a round amount, and the day, month, year, next and previous year as numbers of
// their own; the lower-cased fact words; and all texts with that date line, lower-cased.
AllowedFacts build_allowed_facts(const QStringList& FactTexts, const std::optional<QDate>& Today = std::nullopt,
                                 const QStringList& ExtraNames = {});

// The comparable form of a number: "₹12,40,000", "12 40 000" and "1240000" give "1240000",
// "45%" gives "45", "12.0" gives "12", "Rs. 500" gives "500"; may be empty.
QString normalise_number(const QString& Token);

// The sentence's dates, then its numbers (structural labels such as "Phase 2" left out).
QStringList find_numbers_and_dates(const QString& Sentence);

// The capitalised names of the sentence that are not its first word.
QStringList find_proper_names(const QString& Sentence);

// The draft cut into the import's sentences; a sentence stays only when all its claims are
// allowed. Line breaks of the draft do not survive.
FactCheckResult fact_check(const QString& Draft, const AllowedFacts& Allowed);

// The hashes of every run of Size consecutive words of Text, its words being the runs of
// "[a-z0-9']" of the lower-cased text; empty when it has fewer than Size words. The values are
// only compared within one run of the program, never stored.
QSet<quint64> shingle_hashes(const QString& Text, int Size = 8);

// True when Text shares at least one run of 8 words with the source; false without hashes.
bool copies_source(const QString& Text, const QSet<quint64>& SourceHashes);

// The source organisation's names and places (trimmed, as ForeignNames spells them, in its order,
// repeats kept) that occur in Text as whole words, ignoring case, a word edge being anything but
// a letter a to z. Names under 3 characters are skipped, and so is a name that the organisation's
// own facts hold too (anywhere in Allowed's Text).
QStringList foreign_terms_in(const QString& Text, const QStringList& ForeignNames, const AllowedFacts* Allowed = nullptr);

// The import's sentences of Text split into those holding none of Terms (joined by single
// blanks) and those holding one as a whole word, ignoring case (in order).
std::pair<QString, QStringList> remove_sentences_with(const QString& Text, const QStringList& Terms);

}  // namespace qz::import_fact_check
