// A conversion view for tests: keeps every text shown and every error message, in order.
#pragma once

#include <vector>

#include "conversion/convert_file.h"

namespace vx {

class RecordingView final : public ConversionView {
 public:
  void ShowText(const Text& text) override { shown.push_back(text); }
  void ShowError(const Text& message) override { errors.push_back(message); }

  std::vector<Text> shown;
  std::vector<Text> errors;
};

}  // namespace vx
