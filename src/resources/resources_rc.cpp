#include "resources/resources_rc.h"

#include <QFile>
#include <QtGlobal>

// Q_INIT_RESOURCE declares the generated registration function where it is used, so it must be
// used outside any namespace. Naming it here is also what keeps the linker from dropping the
// compiled collection out of the static library.
static void init_image_collection() { Q_INIT_RESOURCE(resources); }
static void cleanup_image_collection() { Q_CLEANUP_RESOURCE(resources); }

namespace qz::resources_rc {

bool qInitResources() {
  init_image_collection();
  return QFile::exists(QStringLiteral(":/images/logo.png"));
}

bool qCleanupResources() {
  cleanup_image_collection();
  return !QFile::exists(QStringLiteral(":/images/logo.png"));
}

}  // namespace qz::resources_rc
