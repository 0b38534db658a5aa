#pragma once
// The MSPDI reader: the text of a Microsoft Project XML export becomes the plan's tasks, resources and
// assignments. It reads the stream of XML events once, keeps only the record being read, and processes no DTD.
#include <optional>
#include <string_view>

#include "formati/piano.h"

[[nodiscard]] Result<ListePiano> leggi_mspdi(std::string_view testo);

// "PT8H30M0S" → 8.5 hours; none for anything that is not an hours/minutes/seconds duration.
[[nodiscard]] std::optional<double> durata_iso_in_ore(std::string_view testo);
