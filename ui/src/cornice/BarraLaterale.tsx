import { ChevronsLeft, ChevronsRight } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { storeLayout } from "@/stato/layout";
import { unisciClassi } from "@/componenti/classi";
import { ConSuggerimento } from "@/componenti/Tooltip";
import { NAVIGAZIONE } from "./navigazione";

/** The sidebar: the maker's mark (Home), the navigation groups and the collapse button. */
export function BarraLaterale() {
  const { compressa, toggleSidebar, openScreen } = storeLayout(
    useShallow((s) => ({ compressa: s.sidebarCollapsed, toggleSidebar: s.toggleSidebar, openScreen: s.openScreen })),
  );
  const schermoAttivo = storeLayout((s) => s.tabs.find((t) => t.id === s.activeTabId)?.screenId);

  return (
    <nav aria-label="Navigation sidebar" className="flex h-full flex-col bg-zona-menu text-zona-menu-foreground">
      <ConSuggerimento testo="Home" lato="right">
        <button
          type="button"
          onClick={() => openScreen("home", "Home")}
          className={unisciClassi(
            "flex h-10 shrink-0 items-center gap-2 border-b border-white/10 px-2.5 outline-none hover:bg-white/5 focus-visible:ring-2 focus-visible:ring-ring",
            compressa && "justify-center px-0",
          )}
        >
          <img src="/branding/marchio-zq.png" alt="Brenvik" className="size-7 shrink-0 rounded-[3px]" />
          {!compressa && <span className="truncate text-sm font-bold tracking-tight">Orvana</span>}
        </button>
      </ConSuggerimento>

      <div className="scrollbar-sottile min-h-0 flex-1 overflow-x-hidden overflow-y-auto py-2">
        {NAVIGAZIONE.map((g) => (
          <div key={g.id} className="mb-2">
            {!compressa && (
              <div className="px-3 pt-2 pb-1 text-[10px] font-semibold tracking-wider text-zona-menu-foreground/50 uppercase">
                {g.label}
              </div>
            )}
            <ul>
              {g.items.map((v) => {
                const Icona = v.icon;
                const attiva = v.id === schermoAttivo;
                const bottone = (
                  <button
                    type="button"
                    aria-label={compressa ? v.label : undefined}
                    aria-current={attiva ? "page" : undefined}
                    onClick={() => openScreen(v.id, v.label)}
                    className={unisciClassi(
                      "flex h-8 w-full items-center gap-2.5 border-l-2 border-transparent px-3 text-left text-[13px] outline-none hover:bg-white/5 focus-visible:bg-white/10",
                      compressa && "justify-center px-0",
                      attiva ? "border-ambra bg-white/10 font-medium text-white" : "text-zona-menu-foreground/80",
                    )}
                  >
                    <Icona className="size-4 shrink-0" aria-hidden="true" />
                    {!compressa && <span className="truncate">{v.label}</span>}
                  </button>
                );
                return (
                  <li key={v.id}>
                    {compressa ? (
                      <ConSuggerimento testo={v.label} lato="right">
                        {bottone}
                      </ConSuggerimento>
                    ) : (
                      bottone
                    )}
                  </li>
                );
              })}
            </ul>
          </div>
        ))}
      </div>

      <div className="shrink-0 border-t border-white/10">
        <ConSuggerimento testo={compressa ? "Expand sidebar (Ctrl+B)" : "Collapse sidebar (Ctrl+B)"} lato="right">
          <button
            type="button"
            aria-label={compressa ? "Expand sidebar" : "Collapse sidebar"}
            onClick={toggleSidebar}
            className={unisciClassi(
              "flex h-8 w-full items-center gap-2 px-3 text-[11px] text-zona-menu-foreground/70 outline-none hover:bg-white/5 hover:text-white focus-visible:ring-2 focus-visible:ring-ring",
              compressa && "justify-center px-0",
            )}
          >
            {compressa ? <ChevronsRight className="size-4" /> : <ChevronsLeft className="size-4" />}
            {!compressa && <span>Collapse</span>}
          </button>
        </ConSuggerimento>
      </div>
    </nav>
  );
}
