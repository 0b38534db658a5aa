import { SeparatorHorizontal } from "lucide-react";
import { Button, ConSuggerimento } from "@/componenti";
import { BarraMarkdown, trattieniFocus } from "./BarraMarkdown";
import { usaEditorMarkdown } from "./usaEditorMarkdown";

/** The full-height editor of documents; their screens show their own printed preview beside it. */
export function EditorMarkdown({
  valore,
  onChange,
  saltoPagina,
  placeholder,
}: {
  valore: string;
  onChange: (testo: string) => void;
  /** The block that the "Page break" button inserts, such as the documents' page-break comment. */
  saltoPagina: string;
  placeholder?: string;
}) {
  const { ref, inserisci, inserisciBlocco } = usaEditorMarkdown(valore, onChange);
  return (
    <div className="flex h-full min-h-0 flex-col rounded-md border bg-card">
      <BarraMarkdown
        onInserisci={inserisci}
        extra={
          <ConSuggerimento testo="Insert a page break (DOCX and PDF)">
            <Button type="button" variant="ghost" size="sm" onMouseDown={trattieniFocus} onClick={() => inserisciBlocco(saltoPagina)}>
              <SeparatorHorizontal aria-hidden />
              Page break
            </Button>
          </ConSuggerimento>
        }
      />
      <textarea
        ref={ref}
        value={valore}
        onChange={(e) => onChange(e.target.value)}
        placeholder={placeholder}
        spellCheck
        aria-label="Document text"
        className="min-h-0 flex-1 resize-none bg-background p-3 font-mono text-[13px] leading-relaxed outline-none"
      />
    </div>
  );
}
