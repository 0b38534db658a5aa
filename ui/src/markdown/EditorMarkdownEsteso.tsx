import { Dialog } from "radix-ui";
import { X } from "lucide-react";
import { Button } from "@/componenti";
import { AnteprimaMarkdown } from "./AnteprimaMarkdown";
import { BarraMarkdown } from "./BarraMarkdown";
import { usaEditorMarkdown } from "./usaEditorMarkdown";

/**
 * The large editor: toolbar, text and preview in a modal dialog, open while it is shown. Every keystroke reaches
 * onChange at once, so there is nothing to cancel: closing in any way keeps the text.
 */
export function EditorMarkdownEsteso({
  valore,
  onChange,
  placeholder,
  titolo,
  onClose,
}: {
  valore: string;
  onChange: (testo: string) => void;
  placeholder?: string;
  titolo: string;
  onClose: () => void;
}) {
  const { ref, inserisci } = usaEditorMarkdown(valore, onChange);
  return (
    <Dialog.Root open onOpenChange={(aperto) => !aperto && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          onOpenAutoFocus={(e) => {
            e.preventDefault();
            ref.current?.focus();
          }}
          className="fixed left-1/2 top-1/2 z-50 flex h-[85vh] w-[min(1000px,95vw)] -translate-x-1/2 -translate-y-1/2 flex-col overflow-hidden rounded-lg border border-border-strong bg-card text-card-foreground shadow-lg"
        >
          <div className="flex items-center justify-between border-b bg-zona-contesto px-4 py-2">
            <Dialog.Title className="text-sm font-semibold">{titolo}</Dialog.Title>
            <Dialog.Close asChild>
              <Button type="button" variant="ghost" size="icon" aria-label="Close">
                <X aria-hidden />
              </Button>
            </Dialog.Close>
          </div>
          <BarraMarkdown onInserisci={inserisci} />
          <div className="grid min-h-0 flex-1 grid-cols-2 gap-3 p-3">
            <textarea
              ref={ref}
              value={valore}
              onChange={(e) => onChange(e.target.value)}
              placeholder={placeholder}
              aria-label={titolo}
              className="h-full min-h-0 resize-none rounded-md border border-input bg-background p-2 font-mono text-[13px] leading-relaxed outline-none focus-visible:ring-2 focus-visible:ring-ring"
            />
            <AnteprimaMarkdown valore={valore} className="h-full min-h-0" />
          </div>
          <div className="flex justify-end border-t px-3 py-2">
            <Dialog.Close asChild>
              <Button type="button" size="sm">
                Done
              </Button>
            </Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
