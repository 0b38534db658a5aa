#pragma once
// The cached results of the workbook's formulas as plain decimal text. The XLSX writer prints a formula's numeric
// result with "%.16G", so a cached 1e-7 would read 1E-07 and 0.30000000000000004 would read back as 0.3. The layout
// hands it each result as text instead (a string result, which the writer prints as given), and this pass over the
// saved file marks those cells numeric again: each cached result is then the shortest plain decimal text that
// reads back as the engine's number.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/risultato.h"

// The sheet XML with every formula cell whose string result is not empty made a numeric one.
[[nodiscard]] std::string risultati_numerici(std::string_view xml_foglio);

// The same over every worksheet of the saved workbook at `percorso`, which is rewritten in place: in memory, then
// written back into the same file, never a new file moved over its name. The error is the ZIP library's text, or the
// system's (`errore_os`) for reading or writing the file.
[[nodiscard]] Result<bool> risultati_numerici_nel_file(const std::string& percorso);

// A part's new text given in pieces: each call appends the next piece to the text it is handed and answers whether
// more follow (false once the part is complete), or the error that ends the rewrite.
using PezziParte = std::function<Result<bool>(std::string& pezzo)>;

// The pieces of a text held whole: one piece, the text itself.
[[nodiscard]] PezziParte pezzo_unico(std::string testo);

// Each worksheet of the saved workbook at `percorso` (by its name in the archive and its XML), and each chart with
// `con_grafici`, through `nuovo`, which answers the new XML in pieces, none to keep it, or an error that ends the
// rewrite; the file is then rewritten in place as above, the other parts copied as they are, still compressed. The
// parts are asked for one at a time, as the new archive is written: each is compressed at zlib's default level (as
// the XLSX writer compresses its own) piece by piece as its pieces come, and only its compressed form is held until
// the archive has taken it.
using NuovoFoglio = std::function<Result<std::optional<PezziParte>>(std::string_view nome, std::string&& xml)>;
[[nodiscard]] Result<bool> riscrivi_fogli_nel_file(const std::string& percorso, const NuovoFoglio& nuovo,
                                                   bool con_grafici = false);
