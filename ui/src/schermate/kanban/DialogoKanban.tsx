import type { ReactNode } from "react";
import { Dialog } from "radix-ui";
import { TestataDialogo } from "@/componenti/TestataDialogo";

/** The frame of the board's dialogs: a title bar with its close button, then the body. */
export function DialogoKanban({
  titolo,
  aperto,
  onChiudi,
  larghezza = "w-[min(420px,95vw)]",
  children,
}: {
  titolo: string;
  aperto: boolean;
  onChiudi: () => void;
  larghezza?: string;
  children: ReactNode;
}) {
  return (
    <Dialog.Root open={aperto} onOpenChange={(a) => !a && onChiudi()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          className={`fixed top-1/2 left-1/2 z-50 max-h-[90vh] ${larghezza} -translate-x-1/2 -translate-y-1/2 overflow-hidden rounded-lg border border-border-strong bg-card text-card-foreground shadow-lg flex flex-col`}
        >
          <TestataDialogo titolo={titolo} troncato />
          <div className="min-h-0 overflow-auto">{children}</div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
