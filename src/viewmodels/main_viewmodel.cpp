/*
 * Puts MainViewModel into the view-model registry under its fixed name.
 */
#include "viewmodels/main_viewmodel.h"

namespace qz::main_viewmodel {

void register_main_viewmodel() { registries::register_viewmodel<MainViewModel>(QString::fromLatin1(VIEWMODEL_NAME)); }

}  // namespace qz::main_viewmodel
