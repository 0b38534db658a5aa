#pragma once
// CSV bytes in, rows of cell texts out. Text that is not UTF-8 is taken as Windows-1252 (the code page such files
// come from on Western desktops, where 0x80 is the euro sign); a UTF-8 byte-order mark is dropped; the delimiter
// is ";" when the first line holds more ";" than ",", else ",".
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

using RigheTabella = std::vector<std::vector<std::string>>;

// "CSV non valido: …" for a record the CSV rules reject.
[[nodiscard]] Result<RigheTabella> leggi_csv(std::string_view byte);

// Windows-1252 bytes as UTF-8 (the five undefined codes become the C1 control of the same number).
[[nodiscard]] std::string utf8_da_cp1252(std::string_view byte);
