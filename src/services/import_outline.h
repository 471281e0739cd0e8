#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// The import analysis' own text tools. For now: its sentence splitter, which the grant-writing
// checks and the import fact checks share so that all of them see exactly the same sentences,
// and the date and number patterns and the common capitalised words the fact checks share with
// it. Pure functions; the patterns and the word set are built at first use and only read
// afterwards; any thread.
namespace qz::import_outline {

// White space collapsed to single spaces, then cut at a space after ".", "!" or "?" that is
// followed by an ASCII capital or digit, optionally behind one opening quote or bracket
// (" ' “ ( ); pieces trimmed, empty ones dropped.
QStringList split_sentences(const QString& Text);

// Dates and years, case-insensitive: numeric dates (12/05/2020, 15.03.2021), ISO dates, a day
// and a month name with a four-digit year (1st Jan, 2020; Jan 5, 2020), a month name with a year
// (March 2021), year ranges (FY 2023-24, 2019/2020) and bare years 1900-2099.
const QRegularExpression& DATE_PATTERN();
// An amount (a currency mark, a number, an optional magnitude word) or a bare number with an
// optional "%", "percent" or magnitude word; case-insensitive. Every match holds a digit.
const QRegularExpression& NUMBER_TOKEN_PATTERN();
// Capitalised words that open ordinary phrases rather than names (sentence openers, pronouns,
// months, weekdays, document words); exact, case-sensitive membership.
const QSet<QString>& COMMON_CAPITALISED();

}  // namespace qz::import_outline
