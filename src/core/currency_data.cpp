/*
 * Holds a fixed table of territories and the currencies used in them, and answers look-ups on it
 * by territory code, by currency code, or by both. The table is compiled in as plain UTF-8
 * literals; the first call that needs it converts every row to QString once, and later calls share
 * that one read-only vector. The look-ups walk the vector from the front and return a copy of the
 * first row that fits, so the row order decides the answer whenever several rows fit. A code that
 * is empty or not in the table gives an empty optional, not an error.
 */
#include "core/currency_data.h"

#include <iterator>

namespace qz::currency_data {
namespace {

// One row of the compiled-in table. With only pointers to literals and an int it is a literal
// type, which lets the table be constexpr; QString members would rule that out. The rows are
// filled by position, and five of the six fields have the same type, so swapping two columns here
// or in a row still compiles and only shows up as wrong data.
struct RawRow {
  // Two letters, in upper case. It is not a unique key: a territory with two currencies has two
  // rows, such as "HT" with HTG and with USD. Some codes are not officially assigned to a country
  // in ISO 3166-1, such as "XK", "IC" and "EU", so a check against that list would reject valid
  // rows.
  const char* TerritoryCode;
  // The English display name and the first sort key of the table. Renaming a territory can
  // therefore mean moving its rows too. Rows that share a territory code must also carry the same
  // name, or they would no longer sit next to each other.
  const char* TerritoryName;
  // Three letters, in upper case, and the second sort key. Many rows can share one code, as EUR
  // and USD do. Such rows repeat the symbol, the decimal places and the currency name, so a change
  // to one of these has to be made in every row with that code.
  const char* CurrencyCode;
  // Never empty: a currency without a sign of its own in this table repeats its code, as CHF does.
  // Signs that several currencies use are told apart by a prefix, so a bare "$" is USD alone,
  // while CAD has "CA$" and AUD has "A$". The space matters as well: "F CFA" is XOF, and "FCFA" is
  // XAF.
  const char* Symbol;
  // 0, 2 or 3 in the present rows: JPY has 0, USD 2 and KWD 3. A list of ISO 4217 minor units is
  // no drop-in replacement, because it differs for some currencies: it gives AFN 2 digits, where
  // this table has 0.
  int DecimalPlaces;
  // The English name of the currency, not of the territory's money in general: both rows of "PA"
  // have their own, "Panamanian Balboa" and "US Dollar".
  const char* CurrencyName;
};

// UTF-8, in NFC. Keep the order: it is sorted by territory name as raw code points, then by
// currency code, and lookups depend on it.
constexpr RawRow RAW_ROWS[] = {
    {"AF", "Afghanistan", "AFN", "AFN", 0, "Afghan Afghani"},
    {"AL", "Albania", "ALL", "ALL", 0, "Albanian Lek"},
    {"DZ", "Algeria", "DZD", "DZD", 2, "Algerian Dinar"},
    {"AS", "American Samoa", "USD", "$", 2, "US Dollar"},
    {"AD", "Andorra", "EUR", "€", 2, "Euro"},
    {"AO", "Angola", "AOA", "AOA", 2, "Angolan Kwanza"},
    {"AI", "Anguilla", "XCD", "EC$", 2, "East Caribbean Dollar"},
    {"AG", "Antigua & Barbuda", "XCD", "EC$", 2, "East Caribbean Dollar"},
    {"AR", "Argentina", "ARS", "ARS", 2, "Argentine Peso"},
    {"AM", "Armenia", "AMD", "AMD", 2, "Armenian Dram"},
    {"AW", "Aruba", "AWG", "AWG", 2, "Aruban Florin"},
    {"AC", "Ascension Island", "SHP", "SHP", 2, "St. Helena Pound"},
    {"AU", "Australia", "AUD", "A$", 2, "Australian Dollar"},
    {"AT", "Austria", "EUR", "€", 2, "Euro"},
    {"AZ", "Azerbaijan", "AZN", "AZN", 2, "Azerbaijani Manat"},
    {"BS", "Bahamas", "BSD", "BSD", 2, "Bahamian Dollar"},
    {"BH", "Bahrain", "BHD", "BHD", 3, "Bahraini Dinar"},
    {"BD", "Bangladesh", "BDT", "BDT", 2, "Bangladeshi Taka"},
    {"BB", "Barbados", "BBD", "BBD", 2, "Barbadian Dollar"},
    {"BY", "Belarus", "BYN", "BYN", 2, "Belarusian Ruble"},
    {"BE", "Belgium", "EUR", "€", 2, "Euro"},
    {"BZ", "Belize", "BZD", "BZD", 2, "Belize Dollar"},
    {"BJ", "Benin", "XOF", "F CFA", 0, "West African CFA Franc"},
    {"BM", "Bermuda", "BMD", "BMD", 2, "Bermudan Dollar"},
    {"BT", "Bhutan", "BTN", "BTN", 2, "Bhutanese Ngultrum"},
    {"BT", "Bhutan", "INR", "₹", 2, "Indian Rupee"},
    {"BO", "Bolivia", "BOB", "BOB", 2, "Bolivian Boliviano"},
    {"BA", "Bosnia & Herzegovina", "BAM", "BAM", 2, "Bosnia-Herzegovina Convertible Mark"},
    {"BW", "Botswana", "BWP", "BWP", 2, "Botswanan Pula"},
    {"BV", "Bouvet Island", "NOK", "NOK", 2, "Norwegian Krone"},
    {"BR", "Brazil", "BRL", "R$", 2, "Brazilian Real"},
    {"IO", "British Indian Ocean Territory", "USD", "$", 2, "US Dollar"},
    {"VG", "British Virgin Islands", "USD", "$", 2, "US Dollar"},
    {"BN", "Brunei", "BND", "BND", 2, "Brunei Dollar"},
    {"BG", "Bulgaria", "BGN", "BGN", 2, "Bulgarian Lev"},
    {"BF", "Burkina Faso", "XOF", "F CFA", 0, "West African CFA Franc"},
    {"BI", "Burundi", "BIF", "BIF", 0, "Burundian Franc"},
    {"KH", "Cambodia", "KHR", "KHR", 2, "Cambodian Riel"},
    {"CM", "Cameroon", "XAF", "FCFA", 0, "Central African CFA Franc"},
    {"CA", "Canada", "CAD", "CA$", 2, "Canadian Dollar"},
    {"IC", "Canary Islands", "EUR", "€", 2, "Euro"},
    {"CV", "Cape Verde", "CVE", "CVE", 2, "Cape Verdean Escudo"},
    {"BQ", "Caribbean Netherlands", "USD", "$", 2, "US Dollar"},
    {"KY", "Cayman Islands", "KYD", "KYD", 2, "Cayman Islands Dollar"},
    {"CF", "Central African Republic", "XAF", "FCFA", 0, "Central African CFA Franc"},
    {"EA", "Ceuta & Melilla", "EUR", "€", 2, "Euro"},
    {"TD", "Chad", "XAF", "FCFA", 0, "Central African CFA Franc"},
    {"CL", "Chile", "CLP", "CLP", 0, "Chilean Peso"},
    {"CN", "China", "CNY", "CN¥", 2, "Chinese Yuan"},
    {"CX", "Christmas Island", "AUD", "A$", 2, "Australian Dollar"},
    {"CC", "Cocos (Keeling) Islands", "AUD", "A$", 2, "Australian Dollar"},
    {"CO", "Colombia", "COP", "COP", 2, "Colombian Peso"},
    {"KM", "Comoros", "KMF", "KMF", 0, "Comorian Franc"},
    {"CG", "Congo - Brazzaville", "XAF", "FCFA", 0, "Central African CFA Franc"},
    {"CD", "Congo - Kinshasa", "CDF", "CDF", 2, "Congolese Franc"},
    {"CK", "Cook Islands", "NZD", "NZ$", 2, "New Zealand Dollar"},
    {"CR", "Costa Rica", "CRC", "CRC", 2, "Costa Rican Colón"},
    {"HR", "Croatia", "EUR", "€", 2, "Euro"},
    {"CU", "Cuba", "CUP", "CUP", 2, "Cuban Peso"},
    {"CW", "Curaçao", "XCG", "Cg.", 2, "Caribbean guilder"},
    {"CY", "Cyprus", "EUR", "€", 2, "Euro"},
    {"CZ", "Czechia", "CZK", "CZK", 2, "Czech Koruna"},
    {"CI", "Côte d’Ivoire", "XOF", "F CFA", 0, "West African CFA Franc"},
    {"DK", "Denmark", "DKK", "DKK", 2, "Danish Krone"},
    {"DG", "Diego Garcia", "USD", "$", 2, "US Dollar"},
    {"DJ", "Djibouti", "DJF", "DJF", 0, "Djiboutian Franc"},
    {"DM", "Dominica", "XCD", "EC$", 2, "East Caribbean Dollar"},
    {"DO", "Dominican Republic", "DOP", "DOP", 2, "Dominican Peso"},
    {"EC", "Ecuador", "USD", "$", 2, "US Dollar"},
    {"EG", "Egypt", "EGP", "EGP", 2, "Egyptian Pound"},
    {"SV", "El Salvador", "USD", "$", 2, "US Dollar"},
    {"GQ", "Equatorial Guinea", "XAF", "FCFA", 0, "Central African CFA Franc"},
    {"ER", "Eritrea", "ERN", "ERN", 2, "Eritrean Nakfa"},
    {"EE", "Estonia", "EUR", "€", 2, "Euro"},
    {"SZ", "Eswatini", "SZL", "SZL", 2, "Swazi Lilangeni"},
    {"ET", "Ethiopia", "ETB", "ETB", 2, "Ethiopian Birr"},
    {"EU", "European Union", "EUR", "€", 2, "Euro"},
    {"FK", "Falkland Islands", "FKP", "FKP", 2, "Falkland Islands Pound"},
    {"FO", "Faroe Islands", "DKK", "DKK", 2, "Danish Krone"},
    {"FJ", "Fiji", "FJD", "FJD", 2, "Fijian Dollar"},
    {"FI", "Finland", "EUR", "€", 2, "Euro"},
    {"FR", "France", "EUR", "€", 2, "Euro"},
    {"GF", "French Guiana", "EUR", "€", 2, "Euro"},
    {"PF", "French Polynesia", "XPF", "CFPF", 0, "CFP Franc"},
    {"TF", "French Southern Territories", "EUR", "€", 2, "Euro"},
    {"GA", "Gabon", "XAF", "FCFA", 0, "Central African CFA Franc"},
    {"GM", "Gambia", "GMD", "GMD", 2, "Gambian Dalasi"},
    {"GE", "Georgia", "GEL", "GEL", 2, "Georgian Lari"},
    {"DE", "Germany", "EUR", "€", 2, "Euro"},
    {"GH", "Ghana", "GHS", "GHS", 2, "Ghanaian Cedi"},
    {"GI", "Gibraltar", "GIP", "GIP", 2, "Gibraltar Pound"},
    {"GR", "Greece", "EUR", "€", 2, "Euro"},
    {"GL", "Greenland", "DKK", "DKK", 2, "Danish Krone"},
    {"GD", "Grenada", "XCD", "EC$", 2, "East Caribbean Dollar"},
    {"GP", "Guadeloupe", "EUR", "€", 2, "Euro"},
    {"GU", "Guam", "USD", "$", 2, "US Dollar"},
    {"GT", "Guatemala", "GTQ", "GTQ", 2, "Guatemalan Quetzal"},
    {"GG", "Guernsey", "GBP", "£", 2, "British Pound"},
    {"GN", "Guinea", "GNF", "GNF", 0, "Guinean Franc"},
    {"GW", "Guinea-Bissau", "XOF", "F CFA", 0, "West African CFA Franc"},
    {"GY", "Guyana", "GYD", "GYD", 2, "Guyanaese Dollar"},
    {"HT", "Haiti", "HTG", "HTG", 2, "Haitian Gourde"},
    {"HT", "Haiti", "USD", "$", 2, "US Dollar"},
    {"HM", "Heard & McDonald Islands", "AUD", "A$", 2, "Australian Dollar"},
    {"HN", "Honduras", "HNL", "HNL", 2, "Honduran Lempira"},
    {"HK", "Hong Kong SAR China", "HKD", "HK$", 2, "Hong Kong Dollar"},
    {"HU", "Hungary", "HUF", "HUF", 2, "Hungarian Forint"},
    {"IS", "Iceland", "ISK", "ISK", 0, "Icelandic Króna"},
    {"IN", "India", "INR", "₹", 2, "Indian Rupee"},
    {"ID", "Indonesia", "IDR", "IDR", 2, "Indonesian Rupiah"},
    {"IR", "Iran", "IRR", "IRR", 0, "Iranian Rial"},
    {"IQ", "Iraq", "IQD", "IQD", 3, "Iraqi Dinar"},
    {"IE", "Ireland", "EUR", "€", 2, "Euro"},
    {"IM", "Isle of Man", "GBP", "£", 2, "British Pound"},
    {"IL", "Israel", "ILS", "₪", 2, "Israeli New Shekel"},
    {"IT", "Italy", "EUR", "€", 2, "Euro"},
    {"JM", "Jamaica", "JMD", "JMD", 2, "Jamaican Dollar"},
    {"JP", "Japan", "JPY", "¥", 0, "Japanese Yen"},
    {"JE", "Jersey", "GBP", "£", 2, "British Pound"},
    {"JO", "Jordan", "JOD", "JOD", 3, "Jordanian Dinar"},
    {"KZ", "Kazakhstan", "KZT", "KZT", 2, "Kazakhstani Tenge"},
    {"KE", "Kenya", "KES", "KES", 2, "Kenyan Shilling"},
    {"KI", "Kiribati", "AUD", "A$", 2, "Australian Dollar"},
    {"XK", "Kosovo", "EUR", "€", 2, "Euro"},
    {"KW", "Kuwait", "KWD", "KWD", 3, "Kuwaiti Dinar"},
    {"KG", "Kyrgyzstan", "KGS", "KGS", 2, "Kyrgystani Som"},
    {"LA", "Laos", "LAK", "LAK", 0, "Laotian Kip"},
    {"LV", "Latvia", "EUR", "€", 2, "Euro"},
    {"LB", "Lebanon", "LBP", "LBP", 0, "Lebanese Pound"},
    {"LS", "Lesotho", "LSL", "LSL", 2, "Lesotho Loti"},
    {"LS", "Lesotho", "ZAR", "ZAR", 2, "South African Rand"},
    {"LR", "Liberia", "LRD", "LRD", 2, "Liberian Dollar"},
    {"LY", "Libya", "LYD", "LYD", 3, "Libyan Dinar"},
    {"LI", "Liechtenstein", "CHF", "CHF", 2, "Swiss Franc"},
    {"LT", "Lithuania", "EUR", "€", 2, "Euro"},
    {"LU", "Luxembourg", "EUR", "€", 2, "Euro"},
    {"MO", "Macao SAR China", "MOP", "MOP", 2, "Macanese Pataca"},
    {"MG", "Madagascar", "MGA", "MGA", 0, "Malagasy Ariary"},
    {"MW", "Malawi", "MWK", "MWK", 2, "Malawian Kwacha"},
    {"MY", "Malaysia", "MYR", "MYR", 2, "Malaysian Ringgit"},
    {"MV", "Maldives", "MVR", "MVR", 2, "Maldivian Rufiyaa"},
    {"ML", "Mali", "XOF", "F CFA", 0, "West African CFA Franc"},
    {"MT", "Malta", "EUR", "€", 2, "Euro"},
    {"MH", "Marshall Islands", "USD", "$", 2, "US Dollar"},
    {"MQ", "Martinique", "EUR", "€", 2, "Euro"},
    {"MR", "Mauritania", "MRU", "MRU", 2, "Mauritanian Ouguiya"},
    {"MU", "Mauritius", "MUR", "MUR", 2, "Mauritian Rupee"},
    {"YT", "Mayotte", "EUR", "€", 2, "Euro"},
    {"MX", "Mexico", "MXN", "MX$", 2, "Mexican Peso"},
    {"FM", "Micronesia", "USD", "$", 2, "US Dollar"},
    {"MD", "Moldova", "MDL", "MDL", 2, "Moldovan Leu"},
    {"MC", "Monaco", "EUR", "€", 2, "Euro"},
    {"MN", "Mongolia", "MNT", "MNT", 2, "Mongolian Tugrik"},
    {"ME", "Montenegro", "EUR", "€", 2, "Euro"},
    {"MS", "Montserrat", "XCD", "EC$", 2, "East Caribbean Dollar"},
    {"MA", "Morocco", "MAD", "MAD", 2, "Moroccan Dirham"},
    {"MZ", "Mozambique", "MZN", "MZN", 2, "Mozambican Metical"},
    {"MM", "Myanmar (Burma)", "MMK", "MMK", 0, "Myanmar Kyat"},
    {"NA", "Namibia", "NAD", "NAD", 2, "Namibian Dollar"},
    {"NA", "Namibia", "ZAR", "ZAR", 2, "South African Rand"},
    {"NR", "Nauru", "AUD", "A$", 2, "Australian Dollar"},
    {"NP", "Nepal", "NPR", "NPR", 2, "Nepalese Rupee"},
    {"NL", "Netherlands", "EUR", "€", 2, "Euro"},
    {"NC", "New Caledonia", "XPF", "CFPF", 0, "CFP Franc"},
    {"NZ", "New Zealand", "NZD", "NZ$", 2, "New Zealand Dollar"},
    {"NI", "Nicaragua", "NIO", "NIO", 2, "Nicaraguan Córdoba"},
    {"NE", "Niger", "XOF", "F CFA", 0, "West African CFA Franc"},
    {"NG", "Nigeria", "NGN", "NGN", 2, "Nigerian Naira"},
    {"NU", "Niue", "NZD", "NZ$", 2, "New Zealand Dollar"},
    {"NF", "Norfolk Island", "AUD", "A$", 2, "Australian Dollar"},
    {"KP", "North Korea", "KPW", "KPW", 0, "North Korean Won"},
    {"MK", "North Macedonia", "MKD", "MKD", 2, "Macedonian Denar"},
    {"MP", "Northern Mariana Islands", "USD", "$", 2, "US Dollar"},
    {"NO", "Norway", "NOK", "NOK", 2, "Norwegian Krone"},
    {"OM", "Oman", "OMR", "OMR", 3, "Omani Rial"},
    {"PK", "Pakistan", "PKR", "PKR", 2, "Pakistani Rupee"},
    {"PW", "Palau", "USD", "$", 2, "US Dollar"},
    {"PS", "Palestinian Territories", "ILS", "₪", 2, "Israeli New Shekel"},
    {"PS", "Palestinian Territories", "JOD", "JOD", 3, "Jordanian Dinar"},
    {"PA", "Panama", "PAB", "PAB", 2, "Panamanian Balboa"},
    {"PA", "Panama", "USD", "$", 2, "US Dollar"},
    {"PG", "Papua New Guinea", "PGK", "PGK", 2, "Papua New Guinean Kina"},
    {"PY", "Paraguay", "PYG", "PYG", 0, "Paraguayan Guarani"},
    {"PE", "Peru", "PEN", "PEN", 2, "Peruvian Sol"},
    {"PH", "Philippines", "PHP", "₱", 2, "Philippine Peso"},
    {"PN", "Pitcairn Islands", "NZD", "NZ$", 2, "New Zealand Dollar"},
    {"PL", "Poland", "PLN", "PLN", 2, "Polish Zloty"},
    {"PT", "Portugal", "EUR", "€", 2, "Euro"},
    {"PR", "Puerto Rico", "USD", "$", 2, "US Dollar"},
    {"QA", "Qatar", "QAR", "QAR", 2, "Qatari Riyal"},
    {"RO", "Romania", "RON", "RON", 2, "Romanian Leu"},
    {"RU", "Russia", "RUB", "RUB", 2, "Russian Ruble"},
    {"RW", "Rwanda", "RWF", "RWF", 0, "Rwandan Franc"},
    {"RE", "Réunion", "EUR", "€", 2, "Euro"},
    {"WS", "Samoa", "WST", "WST", 2, "Samoan Tala"},
    {"SM", "San Marino", "EUR", "€", 2, "Euro"},
    {"SA", "Saudi Arabia", "SAR", "SAR", 2, "Saudi Riyal"},
    {"SN", "Senegal", "XOF", "F CFA", 0, "West African CFA Franc"},
    {"RS", "Serbia", "RSD", "RSD", 0, "Serbian Dinar"},
    {"SC", "Seychelles", "SCR", "SCR", 2, "Seychellois Rupee"},
    {"SL", "Sierra Leone", "SLE", "SLE", 2, "Sierra Leonean Leone"},
    {"SG", "Singapore", "SGD", "SGD", 2, "Singapore Dollar"},
    {"SX", "Sint Maarten", "XCG", "Cg.", 2, "Caribbean guilder"},
    {"SK", "Slovakia", "EUR", "€", 2, "Euro"},
    {"SI", "Slovenia", "EUR", "€", 2, "Euro"},
    {"SB", "Solomon Islands", "SBD", "SBD", 2, "Solomon Islands Dollar"},
    {"SO", "Somalia", "SOS", "SOS", 0, "Somali Shilling"},
    {"ZA", "South Africa", "ZAR", "ZAR", 2, "South African Rand"},
    {"GS", "South Georgia & South Sandwich Islands", "GBP", "£", 2, "British Pound"},
    {"KR", "South Korea", "KRW", "₩", 0, "South Korean Won"},
    {"SS", "South Sudan", "SSP", "SSP", 2, "South Sudanese Pound"},
    {"ES", "Spain", "EUR", "€", 2, "Euro"},
    {"LK", "Sri Lanka", "LKR", "LKR", 2, "Sri Lankan Rupee"},
    {"BL", "St. Barthélemy", "EUR", "€", 2, "Euro"},
    {"SH", "St. Helena", "SHP", "SHP", 2, "St. Helena Pound"},
    {"KN", "St. Kitts & Nevis", "XCD", "EC$", 2, "East Caribbean Dollar"},
    {"LC", "St. Lucia", "XCD", "EC$", 2, "East Caribbean Dollar"},
    {"MF", "St. Martin", "EUR", "€", 2, "Euro"},
    {"PM", "St. Pierre & Miquelon", "EUR", "€", 2, "Euro"},
    {"VC", "St. Vincent & Grenadines", "XCD", "EC$", 2, "East Caribbean Dollar"},
    {"SD", "Sudan", "SDG", "SDG", 2, "Sudanese Pound"},
    {"SR", "Suriname", "SRD", "SRD", 2, "Surinamese Dollar"},
    {"SJ", "Svalbard & Jan Mayen", "NOK", "NOK", 2, "Norwegian Krone"},
    {"SE", "Sweden", "SEK", "SEK", 2, "Swedish Krona"},
    {"CH", "Switzerland", "CHF", "CHF", 2, "Swiss Franc"},
    {"SY", "Syria", "SYP", "SYP", 0, "Syrian Pound"},
    {"ST", "São Tomé & Príncipe", "STN", "STN", 2, "São Tomé & Príncipe Dobra"},
    {"TW", "Taiwan", "TWD", "NT$", 2, "New Taiwan Dollar"},
    {"TJ", "Tajikistan", "TJS", "TJS", 2, "Tajikistani Somoni"},
    {"TZ", "Tanzania", "TZS", "TZS", 2, "Tanzanian Shilling"},
    {"TH", "Thailand", "THB", "THB", 2, "Thai Baht"},
    {"TL", "Timor-Leste", "USD", "$", 2, "US Dollar"},
    {"TG", "Togo", "XOF", "F CFA", 0, "West African CFA Franc"},
    {"TK", "Tokelau", "NZD", "NZ$", 2, "New Zealand Dollar"},
    {"TO", "Tonga", "TOP", "TOP", 2, "Tongan Pa'anga"},
    {"TT", "Trinidad & Tobago", "TTD", "TTD", 2, "Trinidad & Tobago Dollar"},
    {"TA", "Tristan da Cunha", "GBP", "£", 2, "British Pound"},
    {"TN", "Tunisia", "TND", "TND", 3, "Tunisian Dinar"},
    {"TM", "Turkmenistan", "TMT", "TMT", 2, "Turkmenistani Manat"},
    {"TC", "Turks & Caicos Islands", "USD", "$", 2, "US Dollar"},
    {"TV", "Tuvalu", "AUD", "A$", 2, "Australian Dollar"},
    {"TR", "Türkiye", "TRY", "TRY", 2, "Turkish Lira"},
    {"UM", "U.S. Outlying Islands", "USD", "$", 2, "US Dollar"},
    {"VI", "U.S. Virgin Islands", "USD", "$", 2, "US Dollar"},
    {"UG", "Uganda", "UGX", "UGX", 0, "Ugandan Shilling"},
    {"UA", "Ukraine", "UAH", "UAH", 2, "Ukrainian Hryvnia"},
    {"AE", "United Arab Emirates", "AED", "AED", 2, "United Arab Emirates Dirham"},
    {"GB", "United Kingdom", "GBP", "£", 2, "British Pound"},
    {"US", "United States", "USD", "$", 2, "US Dollar"},
    {"UY", "Uruguay", "UYU", "UYU", 2, "Uruguayan Peso"},
    {"UZ", "Uzbekistan", "UZS", "UZS", 2, "Uzbekistani Som"},
    {"VU", "Vanuatu", "VUV", "VUV", 0, "Vanuatu Vatu"},
    {"VA", "Vatican City", "EUR", "€", 2, "Euro"},
    {"VE", "Venezuela", "VES", "VES", 2, "Venezuelan Bolívar"},
    {"VN", "Vietnam", "VND", "₫", 0, "Vietnamese Dong"},
    {"WF", "Wallis & Futuna", "XPF", "CFPF", 0, "CFP Franc"},
    {"EH", "Western Sahara", "MAD", "MAD", 2, "Moroccan Dirham"},
    {"YE", "Yemen", "YER", "YER", 0, "Yemeni Rial"},
    {"ZM", "Zambia", "ZMW", "ZMW", 2, "Zambian Kwacha"},
    {"ZW", "Zimbabwe", "USD", "$", 2, "US Dollar"},
    {"ZW", "Zimbabwe", "ZWG", "ZWG", 2, "Zimbabwean Gold"},
    {"AX", "Åland Islands", "EUR", "€", 2, "Euro"},
};

// Converts the raw table row by row and keeps its order, without sorting or dropping duplicates.
// Sorting here with a locale-aware comparison would change the results: by code points "Åland
// Islands" comes last, after "Zimbabwe", and "Côte d’Ivoire" follows "Czechia", while many locales
// would place both much earlier.
std::vector<CurrencyRow> build_rows() {
  std::vector<CurrencyRow> Rows;
  // The size comes from the array itself, so a row added to the table needs no count changed here,
  // and the vector is allocated once instead of growing step by step.
  Rows.reserve(std::size(RAW_ROWS));
  for (const RawRow& Raw : RAW_ROWS) {
    // The values go in by position, so their order has to match what CurrencyRow expects; two
    // swapped strings would compile without a word. The literals must be decoded as UTF-8: "€" is
    // three bytes there and becomes one QChar, where a Latin-1 conversion would make three wrong
    // characters of it. The plain ASCII columns come out the same either way.
    Rows.push_back(CurrencyRow{QString::fromUtf8(Raw.TerritoryCode),
                               QString::fromUtf8(Raw.TerritoryName),
                               QString::fromUtf8(Raw.CurrencyCode), QString::fromUtf8(Raw.Symbol),
                               Raw.DecimalPlaces, QString::fromUtf8(Raw.CurrencyName)});
  }
  return Rows;
}

}  // namespace

// Hands out the shared vector by reference, so calling it repeatedly costs no copy. The rows are
// const and the vector never grows after it is built, so references and indexes into it stay good
// until the program's static objects are destroyed.
const std::vector<CurrencyRow>& CURRENCY_ROWS() {
  // Built on the first call and not at program start. The language guarantees that threads
  // arriving together wait for a single construction, so no lock is needed here. Should build_rows
  // throw, for lack of memory for instance, the variable counts as not initialized and the next
  // call tries again.
  static const std::vector<CurrencyRow> Rows = build_rows();
  return Rows;
}

// Joins name and code, as in "Japan [JPY]". The code is needed to tell apart the rows of a
// territory with two currencies: "Haiti [HTG]" and "Haiti [USD]" would otherwise read the same.
QString dropdown_label(const CurrencyRow& Row) {
  return Row.TerritoryName + QStringLiteral(" [") + Row.CurrencyCode + QLatin1Char(']');
}

// The exact look-up: the two codes together pick out at most one row, so here the row order does
// not affect the result. The comparison is case-sensitive and nothing is trimmed, so "ht" with
// "USD" finds nothing, while "HT" with "USD" gives Haiti's second row.
std::optional<CurrencyRow> find_row(const QString& TerritoryCode, const QString& CurrencyCode) {
  // No row has an empty code, so a missing half could not match anyway; this only saves the walk
  // through the table. A half-filled pair does not fall back to a search by the other code.
  if (TerritoryCode.isEmpty() || CurrencyCode.isEmpty()) return std::nullopt;
  for (const CurrencyRow& Row : CURRENCY_ROWS()) {
    // Both codes must match in the same row. The row is copied into the optional, so the caller
    // can keep or change it without touching the shared table.
    if (Row.TerritoryCode == TerritoryCode && Row.CurrencyCode == CurrencyCode) return Row;
  }
  // Also reached when both codes are known but not as a pair: "JP" with "USD" ends here, although
  // each of them occurs in the table.
  return std::nullopt;
}

// Gives a territory's first row, which for one with two currencies is the one whose code sorts
// first, not a stated main currency. "HT" gives HTG, since it comes before USD, but "ZW" gives
// USD, since it comes before ZWG. Use find_row when the currency is known as well.
std::optional<CurrencyRow> find_row_by_territory(const QString& TerritoryCode) {
  if (TerritoryCode.isEmpty()) return std::nullopt;
  for (const CurrencyRow& Row : CURRENCY_ROWS()) {
    // Stopping at the first hit is what makes the table order count: reordering the rows of "PS",
    // now ILS and then JOD, would change the answer for that territory.
    if (Row.TerritoryCode == TerritoryCode) return Row;
  }
  // A real territory can end up here too, as "AQ" does, because the table has no row for it;
  // callers have to handle the empty result.
  return std::nullopt;
}

// Meant for the currency's own fields, which are the same in every row with that code. The
// territory in the result is just the first by name that uses the currency: "USD" gives American
// Samoa and "EUR" gives Andorra, not the United States or the European Union.
std::optional<CurrencyRow> find_row_by_currency(const QString& CurrencyCode) {
  if (CurrencyCode.isEmpty()) return std::nullopt;
  for (const CurrencyRow& Row : CURRENCY_ROWS()) {
    // A new row for an existing currency can change which territory is returned if its name sorts
    // before the present first one; symbol, decimal places and currency name stay the same as long
    // as the new row repeats them.
    if (Row.CurrencyCode == CurrencyCode) return Row;
  }
  return std::nullopt;
}

}  // namespace qz::currency_data
