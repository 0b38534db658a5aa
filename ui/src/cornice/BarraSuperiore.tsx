import { useState } from "react";
import { DropdownMenu } from "radix-ui";
import { Bell, KeyRound, LogOut, Moon, Search, Sun } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { storeProgetto } from "@/stato/progetto";
import { storeLayout } from "@/stato/layout";
import { storeAspetto } from "@/stato/aspetto";
import { ConSuggerimento } from "@/componenti/Tooltip";
import { etichettaRuolo } from "@/componenti/ruoli";
import { DialogoCambioPassword } from "@/schermate/DialogoCambioPassword";
import { MENU_BARRA, comandoUi, eseguiComandoUi } from "./comandiUi";

const stileIcona =
  "inline-flex h-7 min-w-7 shrink-0 items-center justify-center gap-1.5 rounded-md px-1.5 text-muted-foreground outline-none hover:bg-accent hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring";

function BarraMenu() {
  return (
    <nav aria-label="Menu bar" className="flex h-full shrink-0 items-center border-l pl-1.5">
      {MENU_BARRA.map((m) => (
        <DropdownMenu.Root key={m.id} modal={false}>
          <DropdownMenu.Trigger className="h-7 rounded-md px-1.5 text-[13px] outline-none min-[1024px]:px-2.5 hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring data-[state=open]:bg-accent">
            {m.label}
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content
              align="start"
              sideOffset={4}
              className="z-50 min-w-56 rounded-md border bg-popover p-1 text-popover-foreground shadow-lg"
            >
              {m.entries.map((v, i) => {
                if (v === "separatore") return <DropdownMenu.Separator key={`s${i}`} className="my-1 h-px bg-border" />;
                const c = comandoUi(v.commandId);
                if (!c) return null;
                return (
                  <DropdownMenu.Item
                    key={c.id}
                    onSelect={() => eseguiComandoUi(c.id)}
                    className="flex h-8 items-center justify-between gap-6 rounded-sm px-2 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground"
                  >
                    <span>{c.etichetta}</span>
                    {c.scorciatoia && (
                      <kbd className="rounded border bg-muted px-1.5 py-px font-sans text-[11px] text-muted-foreground">
                        {c.scorciatoia}
                      </kbd>
                    )}
                  </DropdownMenu.Item>
                );
              })}
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
      ))}
    </nav>
  );
}

function AreaUtente() {
  const { percorso, attoreId, userName, userRuoli, setAttore } = storeProgetto(
    useShallow((s) => ({
      percorso: s.percorso,
      attoreId: s.attoreId,
      userName: s.userName,
      userRuoli: s.userRuoli,
      setAttore: s.setAttore,
    })),
  );
  const [cambio, setCambio] = useState(false);
  if (!percorso || attoreId === null) return null;
  const etichette = userRuoli.map(etichettaRuolo);
  return (
    <div className="flex min-w-0 items-center gap-1 border-l pl-2">
      <ConSuggerimento testo={etichette.join(", ")} lato="bottom">
        <span className="min-w-6 max-w-40 shrink truncate text-[13px] font-bold">{userName}</span>
      </ConSuggerimento>
      {etichette.length > 0 && (
        <span className="hidden shrink-0 rounded border px-1.5 py-px text-[11px] text-muted-foreground min-[1280px]:inline">
          {etichette[0]}
        </span>
      )}
      <ConSuggerimento testo="Change password…" lato="bottom">
        <button type="button" aria-label="Change password" onClick={() => setCambio(true)} className={stileIcona}>
          <KeyRound className="size-4" />
        </button>
      </ConSuggerimento>
      <ConSuggerimento testo="Log out" lato="bottom">
        <button type="button" aria-label="Log out" onClick={() => setAttore(null)} className={stileIcona}>
          <LogOut className="size-4" />
          <span className="hidden text-xs min-[1024px]:inline">Log out</span>
        </button>
      </ConSuggerimento>
      <DialogoCambioPassword percorso={percorso} userId={attoreId} aperto={cambio} onOpenChange={setCambio} />
    </div>
  );
}

/** The header: the project's name, the menu bar, and at the right the palette, notifications, theme and user. */
export function BarraSuperiore() {
  const { projectName, percorso, notifiche } = storeProgetto(
    useShallow((s) => ({ projectName: s.projectName, percorso: s.percorso, notifiche: s.notificationCount })),
  );
  const apriPalette = storeLayout((s) => s.setCommandPaletteOpen);
  const scuro = storeAspetto((s) => s.theme === "scuro");

  const nome = (
    <span className="max-w-64 min-w-6 shrink truncate pr-3 text-[13px] text-muted-foreground">
      {percorso ? projectName : "No project open"}
    </span>
  );

  return (
    <header className="flex h-10 shrink-0 items-center border-b bg-card px-3 text-card-foreground">
      {percorso ? (
        <ConSuggerimento testo={percorso} lato="bottom">
          {nome}
        </ConSuggerimento>
      ) : (
        nome
      )}
      <BarraMenu />
      <div className="min-w-2 flex-1" />
      <div className="flex min-w-0 items-center gap-0.5">
        <ConSuggerimento testo="Search commands and screens (Ctrl+K)" lato="bottom">
          <button
            type="button"
            aria-label="Search commands and screens"
            onClick={() => apriPalette(true)}
            className={`${stileIcona} min-[1280px]:border min-[1280px]:px-2`}
          >
            <Search className="size-4" />
            <span className="hidden text-[11px] min-[1280px]:inline">Ctrl K</span>
          </button>
        </ConSuggerimento>
        <ConSuggerimento testo="Notifications" lato="bottom">
          <button type="button" aria-label="Notifications" className={`${stileIcona} relative`}>
            <Bell className="size-4" />
            {notifiche > 0 && (
              <span className="absolute -top-0.5 -right-0.5 min-w-4 rounded-full bg-semaforo-rosso px-1 text-[10px] leading-4 font-semibold text-semaforo-rosso-fg">
                {notifiche}
              </span>
            )}
          </button>
        </ConSuggerimento>
        <ConSuggerimento testo={scuro ? "Light theme" : "Dark theme"} lato="bottom">
          <button
            type="button"
            aria-label="Toggle light/dark theme"
            onClick={() => eseguiComandoUi("vista.tema")}
            className={stileIcona}
          >
            {scuro ? <Sun className="size-4" /> : <Moon className="size-4" />}
          </button>
        </ConSuggerimento>
        <AreaUtente />
      </div>
    </header>
  );
}
