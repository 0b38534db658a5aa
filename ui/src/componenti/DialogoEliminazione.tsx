import { Dialog } from "radix-ui";
import { Button } from "./Button";

/** Asks before a deletion; the owner deletes in onConferma, after the dialog has closed. */
export function DialogoEliminazione({
  aperto,
  onOpenChange,
  titolo,
  descrizione,
  onConferma,
}: {
  aperto: boolean;
  onOpenChange: (aperto: boolean) => void;
  titolo: string;
  descrizione: string;
  onConferma: () => void;
}) {
  return (
    <Dialog.Root open={aperto} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-[min(420px,90vw)] -translate-x-1/2 -translate-y-1/2 rounded-lg border border-border-strong bg-card p-4 text-card-foreground shadow-lg">
          <Dialog.Title className="text-sm font-semibold">{titolo}</Dialog.Title>
          <Dialog.Description className="mt-2 text-sm text-muted-foreground">{descrizione}</Dialog.Description>
          <div className="mt-4 flex justify-end gap-2">
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button
              type="button"
              variant="destructive"
              onClick={() => {
                onOpenChange(false);
                onConferma();
              }}
            >
              Delete
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
