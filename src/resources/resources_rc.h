#pragma once

// The compiled image collection ":/images/" (resources/qrc/resources.qrc), carried inside the
// executable so that forms and widgets can name pictures by resource path.
namespace qz::resources_rc {

// Registers the collection; safe to call more than once. True when ":/images/" is available
// afterwards; start-up reports a false result on the console and carries on without pictures.
bool qInitResources();
// Unregisters the collection. The program never does; it stays until the process ends.
bool qCleanupResources();

}  // namespace qz::resources_rc
