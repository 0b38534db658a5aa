#pragma once
// The JSON forms of the baseline and change-request records, shared by the baseline commands and the governance
// summary so that both answer the same shape.
#include <vector>

#include "base/risultato.h"
#include "evm-db/baseline/baseline.h"
#include "evm-db/baseline/change_request.h"

[[nodiscard]] Json baseline_in_json(const std::vector<RigaBaseline>& righe);
[[nodiscard]] Json change_request_in_json(const std::vector<RigaChangeRequest>& righe);
