#include "viewmodels/main_viewmodel.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace qz {
namespace {

// Stands in for the main window: keeps the view model it is built on, as the window does.
class ViewKeepingModel : public QWidget {
 public:
  explicit ViewKeepingModel(std::shared_ptr<ViewModel> Model) : Model_(std::move(Model)) {}
  std::shared_ptr<ViewModel> Model_;
};

TEST(MainViewModelTest, RegistryPairsMainWindowWithMainViewModel) {
  main_viewmodel::register_main_viewmodel();
  // Registered as the main window registers itself; the form map has no entry for
  // "MainWindow.ui", so the name is derived: "MainWindow" gives "MainViewModel".
  registries::register_view(
      QStringLiteral("MainWindow"), [](std::shared_ptr<ViewModel> Model) -> QWidget* { return new ViewKeepingModel(Model); },
      QStringLiteral("OuterMostWindow.ui"), QStringLiteral("MainViewModel"));
  auto [View, Model] = registries::create_view_with_viewmodel(QStringLiteral("MainWindow"));
  std::unique_ptr<QWidget> Owned(View);
  auto Main = std::dynamic_pointer_cast<MainViewModel>(Model);
  ASSERT_NE(Main, nullptr);
  EXPECT_EQ(static_cast<ViewKeepingModel*>(View)->Model_, Model);
  Main->generate_proposal();
  EXPECT_EQ(registries::viewmodel_for_ui_file(QStringLiteral("OuterMostWindow.ui")), QStringLiteral("MainViewModel"));
}

}  // namespace
}  // namespace qz
