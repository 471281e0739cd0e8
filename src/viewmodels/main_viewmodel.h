#pragma once

#include "core/registries.h"

namespace qz {

// The main window's view model. It holds no state and no behaviour: every operation of the
// main window lives in the window itself, and nothing reads the view model after the registry
// has handed it over. It completes the pairing of the view "MainWindow" with a view model.
class MainViewModel : public ViewModel {
 public:
  MainViewModel() = default;

  // No result and no effect; nothing calls it.
  void generate_proposal() {}
};

}  // namespace qz

namespace qz::main_viewmodel {

inline constexpr const char* VIEWMODEL_NAME = "MainViewModel";

// Registers MainViewModel with the view-model registry under VIEWMODEL_NAME; start-up calls it
// before it registers the main window.
void register_main_viewmodel();

}  // namespace qz::main_viewmodel
