#pragma once

#include "widgets/prompter.h"

namespace qz::test {

// Answers every box with its first button (Yes) and counts the boxes it was shown.
class YesPrompter : public Prompter {
 public:
  int ask(QWidget*, const Box&) override {
    ++Asked;
    return 0;
  }
  int Asked = 0;
};

}  // namespace qz::test
