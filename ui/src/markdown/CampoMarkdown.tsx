import { useState } from "react";
import { Maximize2 } from "lucide-react";
import { Button, ConSuggerimento } from "@/componenti";
import { AnteprimaMarkdown } from "./AnteprimaMarkdown";
import { BarraMarkdown } from "./BarraMarkdown";
import { EditorMarkdownEsteso } from "./EditorMarkdownEsteso";
import { usaEditorMarkdown } from "./usaEditorMarkdown";

/** The compact editor: text left, preview right, and a button that opens the same text in the large editor. */
export function CampoMarkdown({
  valore,
  onChange,
  placeholder,
  titolo,
}: {
  valore: string;
  onChange: (testo: string) => void;
  placeholder?: string;
  titolo?: string;
}) {
  const [esteso, setEsteso] = useState(false);
  const { ref, inserisci } = usaEditorMarkdown(valore, onChange);
  return (
    <div className="rounded-md border bg-card">
      <BarraMarkdown
        onInserisci={inserisci}
        extra={
          <ConSuggerimento testo="Open in a larger window">
            <Button type="button" variant="ghost" size="icon" aria-label="Expand editor" onClick={() => setEsteso(true)}>
              <Maximize2 aria-hidden />
            </Button>
          </ConSuggerimento>
        }
      />
      <div className="grid grid-cols-2 gap-2 p-2">
        <textarea
          ref={ref}
          value={valore}
          onChange={(e) => onChange(e.target.value)}
          placeholder={placeholder}
          aria-label={titolo ?? "Note"}
          className="h-[112px] resize-none rounded-md border border-input bg-background p-2 font-mono text-xs outline-none focus-visible:ring-2 focus-visible:ring-ring"
        />
        <AnteprimaMarkdown valore={valore} className="h-[112px]" />
      </div>
      {esteso && (
        <EditorMarkdownEsteso
          valore={valore}
          onChange={onChange}
          placeholder={placeholder}
          titolo={titolo ?? "Edit note"}
          onClose={() => setEsteso(false)}
        />
      )}
    </div>
  );
}
