import { useEffect } from "react";
import { Dialog, VisuallyHidden } from "radix-ui";
import { Command, defaultFilter } from "cmdk";
import { Search } from "lucide-react";
import { storeLayout } from "@/stato/layout";
import { COMANDI_UI, gruppiComandi } from "./comandiUi";

const GRUPPI = gruppiComandi(COMANDI_UI);

/** Items are tracked by id, but matched on "label group" only, so typing "View" brings up the View group. */
export function filtroPalette(_valore: string, ricerca: string, paroleChiave?: string[]): number {
  return defaultFilter((paroleChiave ?? []).join(" "), ricerca);
}

/** Ctrl/Cmd+K opens or closes the palette while the main window's frame is shown. */
export function usaTastoPalette() {
  useEffect(() => {
    const tasto = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "k") {
        e.preventDefault();
        const s = storeLayout.getState();
        s.setCommandPaletteOpen(!s.commandPaletteOpen);
      }
    };
    window.addEventListener("keydown", tasto);
    return () => window.removeEventListener("keydown", tasto);
  }, []);
}

/** Every UI command, searchable; the content is built anew at every opening, so the search starts empty. */
export function PaletteComandi() {
  const aperta = storeLayout((s) => s.commandPaletteOpen);
  const imposta = storeLayout((s) => s.setCommandPaletteOpen);
  usaTastoPalette();

  return (
    <Dialog.Root open={aperta} onOpenChange={imposta}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed top-[18vh] left-1/2 z-50 w-[min(32rem,95vw)] -translate-x-1/2 overflow-hidden rounded-lg border border-border-strong bg-popover text-popover-foreground shadow-2xl"
        >
          <VisuallyHidden.Root asChild>
            <Dialog.Title>Command palette</Dialog.Title>
          </VisuallyHidden.Root>
          <Command label="Command palette" filter={filtroPalette} loop={false}>
            <div className="flex items-center gap-2 border-b px-3">
              <Search className="size-4 shrink-0 text-muted-foreground" />
              <Command.Input
                autoFocus
                placeholder="Search for a command, screen or task…"
                className="h-11 w-full bg-transparent text-sm outline-none placeholder:text-muted-foreground"
              />
            </div>
            <Command.List className="max-h-80 overflow-y-auto p-1">
              <Command.Empty className="py-6 text-center text-sm text-muted-foreground">No results.</Command.Empty>
              {GRUPPI.map(({ gruppo, comandi }) => (
                <Command.Group
                  key={gruppo}
                  heading={gruppo}
                  className="[&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:pt-2 [&_[cmdk-group-heading]]:pb-1 [&_[cmdk-group-heading]]:text-[11px] [&_[cmdk-group-heading]]:font-semibold [&_[cmdk-group-heading]]:tracking-wider [&_[cmdk-group-heading]]:text-muted-foreground [&_[cmdk-group-heading]]:uppercase"
                >
                  {comandi.map((c) => (
                    <Command.Item
                      key={c.id}
                      value={c.id}
                      keywords={[c.etichetta, c.gruppo]}
                      onSelect={() => {
                        imposta(false);
                        c.esegui();
                      }}
                      className="flex h-8 items-center justify-between gap-4 rounded-sm px-2 text-sm data-[selected=true]:bg-accent data-[selected=true]:text-accent-foreground"
                    >
                      <span className="truncate">{c.etichetta}</span>
                      {c.scorciatoia && (
                        <kbd className="rounded border bg-muted px-1.5 py-px font-sans text-[11px] text-muted-foreground">
                          {c.scorciatoia}
                        </kbd>
                      )}
                    </Command.Item>
                  ))}
                </Command.Group>
              ))}
            </Command.List>
          </Command>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
