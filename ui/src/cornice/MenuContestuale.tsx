import { useEffect, useRef, useState } from "react";
import { aggiornaDati } from "./progetti";

/** Where the one-item menu opens: at the pointer, moved left and up so that it stays inside the window. */
export function posizioneMenu(x: number, y: number, larghezza: number, altezza: number): { x: number; y: number } {
  return { x: Math.min(x, larghezza - 160), y: Math.min(y, altezza - 48) };
}

/** True for F5 and Ctrl/Cmd+R in any case: the keys that refresh the data instead of reloading the page. */
export function tastoAggiorna(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">): boolean {
  return e.key === "F5" || ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "r");
}

/**
 * Every window's refresh: the web view's own context menu (which offers a page reload that would drop the open
 * project) is replaced by a one-item menu, and F5 and Ctrl+R refresh the data instead of reloading the page.
 */
export function MenuContestuale() {
  const [punto, setPunto] = useState<{ x: number; y: number } | null>(null);
  const voce = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const chiudi = () => setPunto(null);
    const menu = (e: MouseEvent) => {
      e.preventDefault();
      setPunto(posizioneMenu(e.clientX, e.clientY, window.innerWidth, window.innerHeight));
    };
    const tasti = (e: KeyboardEvent) => {
      if (e.key === "Escape") chiudi();
      if (tastoAggiorna(e)) {
        e.preventDefault();
        chiudi();
        aggiornaDati();
      }
    };
    window.addEventListener("contextmenu", menu);
    window.addEventListener("keydown", tasti);
    window.addEventListener("click", chiudi);
    window.addEventListener("blur", chiudi);
    window.addEventListener("scroll", chiudi, true);
    return () => {
      window.removeEventListener("contextmenu", menu);
      window.removeEventListener("keydown", tasti);
      window.removeEventListener("click", chiudi);
      window.removeEventListener("blur", chiudi);
      window.removeEventListener("scroll", chiudi, true);
    };
  }, []);

  useEffect(() => {
    if (punto) voce.current?.focus();
  }, [punto]);

  if (!punto) return null;
  return (
    <div
      role="menu"
      style={{ left: punto.x, top: punto.y }}
      className="fixed z-[100] min-w-36 rounded-md border bg-card p-1 text-card-foreground shadow-lg"
    >
      <button
        ref={voce}
        type="button"
        role="menuitem"
        onClick={() => {
          setPunto(null);
          aggiornaDati();
        }}
        className="flex w-full items-center justify-between gap-6 rounded-sm px-2 py-1.5 text-left text-sm outline-none hover:bg-accent focus:bg-accent"
      >
        <span>Refresh</span>
        <span className="text-xs text-muted-foreground">F5</span>
      </button>
    </div>
  );
}
