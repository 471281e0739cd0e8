/*
 * Binds the four per-deployment contact strings to the macros the build passes in, and stops
 * compilation when one of the four is undefined.
 */
#include "constants.h"

#if !defined(QZ_SUPPORT_EMAIL) || !defined(QZ_SUPPORT_PHONE) || !defined(QZ_CONTACT_PAGE_URL) || \
    !defined(QZ_HOW_TO_URL)
#error "The support contacts are build settings; src/CMakeLists.txt passes them to this file."
#endif

namespace qz::constants {

const char* const SUPPORT_EMAIL = QZ_SUPPORT_EMAIL;
const char* const SUPPORT_PHONE = QZ_SUPPORT_PHONE;
const char* const CONTACT_PAGE_URL = QZ_CONTACT_PAGE_URL;
const char* const HOW_TO_URL = QZ_HOW_TO_URL;

}  // namespace qz::constants
