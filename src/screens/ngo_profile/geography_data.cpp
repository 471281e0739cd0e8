/*
 * Holds the fixed tables of Indian states, their districts and the aspirational districts, and
 * answers lookups on them. The state table is the source for the sorted state list, while the
 * aspirational names form a separate set matched by district name alone. Each table is a
 * function-local static, built on the first call and handed out by const reference, so callers
 * share one copy and need no setup call. A name that appears in both the table and the set has to
 * be spelled identically in each, or the district loses its aspirational mark.
 */
#include "screens/ngo_profile/geography_data.h"

#include <algorithm>

namespace qz::geography_data {

// A list of pairs and not a map, because the order of the rows carries meaning: Odisha comes first
// here, while a sorted map would start with Andhra Pradesh. Finding one state therefore means
// walking the list, which is cheap at sixteen rows. A state should have one row only, since
// ALL_STATES copies each row's name and would list a repeated state twice.
const QList<std::pair<QString, QStringList>>& STATE_DISTRICTS() {
  // A local static is initialised once, even when several threads make the first call together. It
  // also avoids any dependence on the order in which global objects of different source files are
  // built. When adding a district that is aspirational, add the same spelling to
  // ASPIRATIONAL_DISTRICTS as well; nothing links the two at build time or at run time.
  static const QList<std::pair<QString, QStringList>> Table = {
      {QStringLiteral("Odisha"),
       {QStringLiteral("Koraput"), QStringLiteral("Rayagada"), QStringLiteral("Kandhamal"), QStringLiteral("Ganjam"), QStringLiteral("Khordha"), QStringLiteral("Mayurbhanj"), QStringLiteral("Sundargarh"), QStringLiteral("Nabarangpur"), QStringLiteral("Malkangiri"), QStringLiteral("Bolangir")}},
      {QStringLiteral("Maharashtra"),
       {QStringLiteral("Mumbai"), QStringLiteral("Pune"), QStringLiteral("Nagpur"), QStringLiteral("Nashik"), QStringLiteral("Gadchiroli"), QStringLiteral("Amravati"), QStringLiteral("Osmanabad"), QStringLiteral("Yavatmal"), QStringLiteral("Nandurbar"), QStringLiteral("Aurangabad")}},
      {QStringLiteral("Karnataka"),
       {QStringLiteral("Bengaluru Urban"), QStringLiteral("Mysuru"), QStringLiteral("Raichur"), QStringLiteral("Kalaburagi"), QStringLiteral("Yadgir"), QStringLiteral("Bidar"), QStringLiteral("Koppal"), QStringLiteral("Ballari"), QStringLiteral("Belagavi"), QStringLiteral("Chamarajanagar")}},
      {QStringLiteral("Bihar"),
       {QStringLiteral("Patna"), QStringLiteral("Gaya"), QStringLiteral("Muzaffarpur"), QStringLiteral("Purnia"), QStringLiteral("Araria"), QStringLiteral("Sitamarhi"), QStringLiteral("Katihar"), QStringLiteral("Kishanganj"), QStringLiteral("Nawada"), QStringLiteral("Sheikhpura")}},
      {QStringLiteral("Uttar Pradesh"),
       {QStringLiteral("Lucknow"), QStringLiteral("Varanasi"), QStringLiteral("Chitrakoot"), QStringLiteral("Bahraich"), QStringLiteral("Balrampur"), QStringLiteral("Shrawasti"), QStringLiteral("Siddharthnagar"), QStringLiteral("Sonbhadra"), QStringLiteral("Fatehpur"), QStringLiteral("Chandauli")}},
      {QStringLiteral("West Bengal"),
       {QStringLiteral("Kolkata"), QStringLiteral("Darjeeling"), QStringLiteral("Purulia"), QStringLiteral("Malda"), QStringLiteral("Uttar Dinajpur"), QStringLiteral("Murshidabad"), QStringLiteral("Birbhum"), QStringLiteral("Jhargram"), QStringLiteral("Alipurduar"), QStringLiteral("Cooch Behar")}},
      {QStringLiteral("Tamil Nadu"),
       {QStringLiteral("Chennai"), QStringLiteral("Coimbatore"), QStringLiteral("Madurai"), QStringLiteral("Ramanathapuram"), QStringLiteral("Virudhunagar"), QStringLiteral("Nagapattinam"), QStringLiteral("Perambalur"), QStringLiteral("Salem"), QStringLiteral("Dindigul"), QStringLiteral("Tirunelveli")}},
      {QStringLiteral("Rajasthan"),
       {QStringLiteral("Jaipur"), QStringLiteral("Jodhpur"), QStringLiteral("Udaipur"), QStringLiteral("Dholpur"), QStringLiteral("Sirohi"), QStringLiteral("Karauli"), QStringLiteral("Jaisalmer"), QStringLiteral("Barmer"), QStringLiteral("Baran"), QStringLiteral("Banswara")}},
      {QStringLiteral("Gujarat"),
       {QStringLiteral("Ahmedabad"), QStringLiteral("Surat"), QStringLiteral("Vadodara"), QStringLiteral("Dahod"), QStringLiteral("Narmada"), QStringLiteral("Banaskantha"), QStringLiteral("Panchmahal"), QStringLiteral("Kachchh"), QStringLiteral("Dang"), QStringLiteral("Tapi")}},
      {QStringLiteral("Madhya Pradesh"),
       {QStringLiteral("Bhopal"), QStringLiteral("Indore"), QStringLiteral("Sheopur"), QStringLiteral("Barwani"), QStringLiteral("Alirajpur"), QStringLiteral("Singrauli"), QStringLiteral("Chhatarpur"), QStringLiteral("Damoh"), QStringLiteral("Panna"), QStringLiteral("Rewa")}},
      {QStringLiteral("Jharkhand"),
       {QStringLiteral("Ranchi"), QStringLiteral("Dumka"), QStringLiteral("Sahibganj"), QStringLiteral("Pakur"), QStringLiteral("Garhwa"), QStringLiteral("West Singhbhum"), QStringLiteral("Giridih"), QStringLiteral("Chatra"), QStringLiteral("Gumla"), QStringLiteral("Palamu")}},
      {QStringLiteral("Chhattisgarh"),
       {QStringLiteral("Raipur"), QStringLiteral("Bastar"), QStringLiteral("Sukma"), QStringLiteral("Bijapur"), QStringLiteral("Dantewada"), QStringLiteral("Narayanpur"), QStringLiteral("Kondagaon"), QStringLiteral("Rajnandgaon"), QStringLiteral("Korba"), QStringLiteral("Surguja")}},
      {QStringLiteral("Assam"),
       {QStringLiteral("Guwahati"), QStringLiteral("Dhubri"), QStringLiteral("Barpeta"), QStringLiteral("Darrang"), QStringLiteral("Baksa"), QStringLiteral("Karbi Anglong"), QStringLiteral("Dima Hasao"), QStringLiteral("Goalpara"), QStringLiteral("Bongaigaon"), QStringLiteral("Hailakandi")}},
      {QStringLiteral("Kerala"),
       {QStringLiteral("Thiruvananthapuram"), QStringLiteral("Kochi"), QStringLiteral("Wayanad"), QStringLiteral("Idukki"), QStringLiteral("Palakkad"), QStringLiteral("Kannur"), QStringLiteral("Kollam"), QStringLiteral("Kottayam"), QStringLiteral("Malappuram"), QStringLiteral("Kasaragod")}},
      {QStringLiteral("Andhra Pradesh"),
       {QStringLiteral("Visakhapatnam"), QStringLiteral("Vijayawada"), QStringLiteral("Alluri Sitharama Raju"), QStringLiteral("Anantapur"), QStringLiteral("YSR Kadapa"), QStringLiteral("Srikakulam"), QStringLiteral("Vizianagaram"), QStringLiteral("Guntur"), QStringLiteral("Chittoor"), QStringLiteral("Prakasam")}},
      {QStringLiteral("Telangana"),
       {QStringLiteral("Hyderabad"), QStringLiteral("Bhadradri Kothagudem"), QStringLiteral("Asifabad"), QStringLiteral("Warangal"), QStringLiteral("Adilabad"), QStringLiteral("Nirmal"), QStringLiteral("Mahabubnagar"), QStringLiteral("Nalgonda"), QStringLiteral("Jayashankar"), QStringLiteral("Vikarabad")}},
  };
  // The reference stays valid until the program's statics are destroyed, so callers can hold on to
  // it without copying.
  return Table;
}

// Derived from the state table, so a state added there shows up here without a second edit. The
// table starts Odisha, Maharashtra, Karnataka; this list starts Andhra Pradesh, Assam, Bihar.
const QStringList& ALL_STATES() {
  // The lambda is called on the spot, which lets the list be filled and sorted in steps and still
  // end up const. It runs once; later calls return the finished list without sorting again.
  static const QStringList States = [] {
    QStringList Names;
    // Calling STATE_DISTRICTS here builds that table first if nobody has asked for it yet, so the
    // two functions can be called in either order.
    for (const auto& Entry : STATE_DISTRICTS()) Names << Entry.first;
    // QString compares UTF-16 units; every state name is ASCII, so that is code-point order.
    std::sort(Names.begin(), Names.end());
    return Names;
  }();
  return States;
}

// The names carry no state, so a district name used in two states would count as aspirational in
// both. In the present table no district name occurs under two states: Bijapur, for one, stands
// only under Chhattisgarh. Keep that in mind before adding a namesake.
const QSet<QString>& ASPIRATIONAL_DISTRICTS() {
  // The entries are written in near alphabetical order only to make them easy to find; a QSet has
  // no defined order, so don't iterate it to fill a list the user sees. A duplicate entry would
  // simply merge with the first.
  static const QSet<QString> Names = {
      QStringLiteral("Alipurduar"), QStringLiteral("Alirajpur"), QStringLiteral("Alluri Sitharama Raju"), QStringLiteral("Araria"),
      QStringLiteral("Asifabad"), QStringLiteral("Bahraich"), QStringLiteral("Baksa"), QStringLiteral("Balrampur"),
      QStringLiteral("Banswara"), QStringLiteral("Baran"), QStringLiteral("Barpeta"), QStringLiteral("Barwani"),
      QStringLiteral("Bastar"), QStringLiteral("Bhadradri Kothagudem"), QStringLiteral("Bidar"), QStringLiteral("Bijapur"),
      QStringLiteral("Bolangir"), QStringLiteral("Bongaigaon"), QStringLiteral("Chamarajanagar"), QStringLiteral("Chandauli"),
      QStringLiteral("Chatra"), QStringLiteral("Chhatarpur"), QStringLiteral("Chitrakoot"), QStringLiteral("Dahod"),
      QStringLiteral("Damoh"), QStringLiteral("Dantewada"), QStringLiteral("Darrang"), QStringLiteral("Dholpur"),
      QStringLiteral("Dhubri"), QStringLiteral("Dima Hasao"), QStringLiteral("Dumka"), QStringLiteral("Fatehpur"),
      QStringLiteral("Gadchiroli"), QStringLiteral("Garhwa"), QStringLiteral("Giridih"), QStringLiteral("Goalpara"),
      QStringLiteral("Gumla"), QStringLiteral("Hailakandi"), QStringLiteral("Jaisalmer"), QStringLiteral("Jayashankar"),
      QStringLiteral("Jhargram"), QStringLiteral("Kandhamal"), QStringLiteral("Karauli"), QStringLiteral("Karbi Anglong"),
      QStringLiteral("Katihar"), QStringLiteral("Kishanganj"), QStringLiteral("Kondagaon"), QStringLiteral("Koppal"),
      QStringLiteral("Koraput"), QStringLiteral("Korba"), QStringLiteral("Malda"), QStringLiteral("Malkangiri"),
      QStringLiteral("Nabarangpur"), QStringLiteral("Nagapattinam"), QStringLiteral("Nandurbar"), QStringLiteral("Narayanpur"),
      QStringLiteral("Narmada"), QStringLiteral("Nawada"), QStringLiteral("Nirmal"), QStringLiteral("Osmanabad"),
      QStringLiteral("Pakur"), QStringLiteral("Palamu"), QStringLiteral("Panna"), QStringLiteral("Perambalur"),
      QStringLiteral("Purulia"), QStringLiteral("Raichur"), QStringLiteral("Rajnandgaon"), QStringLiteral("Ramanathapuram"),
      QStringLiteral("Rayagada"), QStringLiteral("Rewa"), QStringLiteral("Sahibganj"), QStringLiteral("Sheikhpura"),
      QStringLiteral("Sheopur"), QStringLiteral("Shrawasti"), QStringLiteral("Siddharthnagar"), QStringLiteral("Singrauli"),
      QStringLiteral("Sirohi"), QStringLiteral("Sonbhadra"), QStringLiteral("Sukma"), QStringLiteral("Surguja"),
      QStringLiteral("Uttar Dinajpur"), QStringLiteral("Vikarabad"), QStringLiteral("Virudhunagar"), QStringLiteral("Visakhapatnam"),
      QStringLiteral("Wayanad"), QStringLiteral("West Singhbhum"), QStringLiteral("Yadgir"), QStringLiteral("Yavatmal"),
  };
  return Names;
}

// A hash lookup, so it costs about the same for any name and can be called per district while a
// list is drawn. An empty or unknown name gives false, and so does another spelling of a listed
// district: "Bolangir" is found, "Balangir" is not. "Gaya" is in the state table but not in the
// set, so it gives false too.
bool is_aspirational_district(const QString& DistrictName) { return ASPIRATIONAL_DISTRICTS().contains(DistrictName); }

}  // namespace qz::geography_data
