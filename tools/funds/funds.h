#pragma once

#include <QStringList>
#include <QTextStream>

// The Funders screen's road without a screen: the country, its open funds, and a draft grant
// call for a chosen fund.
//   funds list [--country CC] [--today YYYY-MM-DD] [--sort KEY] [--source NAME|KIND|URL[|CC,..]]...
//   funds add FUND_ID... [--country CC] [--today ...] [--source ...]... [--read-page]
namespace qz::funds_tool {

// Arguments without the program name; returns the exit status (0 done, 2 wrong use, 1 failed).
int run(const QStringList& Arguments, QTextStream& Out, QTextStream& Err);

}  // namespace qz::funds_tool
