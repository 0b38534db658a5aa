#pragma once
// A monitoring checkpoint kept with the workbook input data: the monitoring reply lists them, the workbook carries
// them.
#include <optional>
#include <string>

struct CheckpointProgetto {
  std::string date;
  std::optional<std::string> note;
  std::optional<double> pct_planned;  // fractions
  std::optional<double> pct_actual;
  std::optional<double> ac;
};
