#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// Offline district data for the India region: sixteen states with ten representative districts
// each, and the aspirational districts among them. Built once at first use, never changed.
namespace qz::geography_data {

// State name to its districts, in the order the district picker offers them.
const QList<std::pair<QString, QStringList>>& STATE_DISTRICTS();
// The states, sorted by code point.
const QStringList& ALL_STATES();
// The 88 aspirational districts.
const QSet<QString>& ASPIRATIONAL_DISTRICTS();

// True exactly when DistrictName is an aspirational district: case counts and nothing is
// trimmed, so callers trim first.
bool is_aspirational_district(const QString& DistrictName);

}  // namespace qz::geography_data
