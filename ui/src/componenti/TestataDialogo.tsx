import type { ReactNode } from "react";
import { Dialog } from "radix-ui";
import { X } from "lucide-react";

/** The bar atop a dialog: its title and the button that closes it. `troncato` cuts a long title to one line. */
export function TestataDialogo({ titolo, troncato = false }: { titolo: ReactNode; troncato?: boolean }) {
  return (
    <div className="flex items-center justify-between border-b bg-zona-contesto px-4 py-2">
      <Dialog.Title className={troncato ? "truncate text-sm font-semibold" : "text-sm font-semibold"}>{titolo}</Dialog.Title>
      <Dialog.Close
        aria-label="Close"
        className="inline-flex size-7 items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-accent hover:text-accent-foreground focus-visible:ring-2 focus-visible:ring-ring"
      >
        <X className="size-4" />
      </Dialog.Close>
    </div>
  );
}
