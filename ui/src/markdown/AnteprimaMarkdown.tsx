import { unisciClassi } from "@/componenti";
import { CorpoMarkdown } from "./CorpoMarkdown";

/** The live preview of a markdown text; it follows every keystroke. */
export function AnteprimaMarkdown({ valore, className }: { valore: string; className?: string }) {
  return (
    <div
      aria-label="Preview"
      className={unisciClassi("markdown-corpo overflow-auto rounded-md border bg-muted/40 px-3 py-2 text-sm [&>:first-child]:mt-0", className)}
    >
      {valore.trim() === "" ? <p className="text-muted-foreground">Preview</p> : <CorpoMarkdown testo={valore} />}
    </div>
  );
}
