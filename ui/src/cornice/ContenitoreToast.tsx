import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { X } from "lucide-react";
import { storeToast } from "@/stato/toast";
import { controlliVisibili, MARGINE_NOTIFICHE, postoLibero, type Posto } from "./posizioneNotifiche";

/**
 * While notices show, the place of their stack: the corner, or the nearest place that covers no control. It is
 * looked at again, once per frame at most, whenever the page could have put a control under it: the notices change,
 * the window is resized, something scrolls, the page's markup changes.
 */
function usaPostoNotifiche(pila: RefObject<HTMLDivElement | null>, quante: number): Posto | null {
  const [posto, setPosto] = useState<Posto | null>(null);
  const attuale = useRef<Posto | null>(null);
  const richiesta = useRef<number | null>(null);

  const colloca = () => {
    richiesta.current = null;
    const el = pila.current;
    if (!el || el.offsetHeight === 0) return;
    const nuovo = postoLibero({
      larghezza: el.offsetWidth,
      altezza: el.offsetHeight,
      finestra: { w: window.innerWidth, h: window.innerHeight },
      controlli: controlliVisibili(document, el),
      attuale: attuale.current,
    });
    if (attuale.current?.left === nuovo.left && attuale.current?.top === nuovo.top) return;
    attuale.current = nuovo;
    setPosto(nuovo);
  };
  const programma = () => {
    if (richiesta.current === null) richiesta.current = requestAnimationFrame(colloca);
  };

  // Placed before the first paint of a new notice, so that it never shows, even for a frame, over a control.
  useLayoutEffect(() => {
    if (quante === 0) {
      attuale.current = null;
      setPosto(null);
      return;
    }
    colloca();
  }, [quante]);

  useEffect(() => {
    if (quante === 0) return;
    const el = pila.current;
    // Changes inside the stack itself (a notice's own text) are followed by the size observer instead.
    const osservatore = new MutationObserver((elenco) => {
      if (elenco.some((m) => !el?.contains(m.target))) programma();
    });
    osservatore.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["class", "style", "hidden", "aria-hidden", "open"] });
    const misura = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(programma);
    if (el) misura?.observe(el);
    window.addEventListener("resize", programma);
    window.addEventListener("scroll", programma, { capture: true, passive: true });
    return () => {
      osservatore.disconnect();
      misura?.disconnect();
      window.removeEventListener("resize", programma);
      window.removeEventListener("scroll", programma, { capture: true });
      if (richiesta.current !== null) cancelAnimationFrame(richiesta.current);
      richiesta.current = null;
    };
  }, [quante]);

  return posto;
}

/** The window's notices, oldest on top: in the bottom-right corner, or nearby where they would cover a control. */
export function ContenitoreToast() {
  const toasts = storeToast((s) => s.toasts);
  const dismiss = storeToast((s) => s.dismiss);
  const pila = useRef<HTMLDivElement>(null);
  const posto = usaPostoNotifiche(pila, toasts.length);
  return (
    <div
      ref={pila}
      data-notifiche=""
      className="pointer-events-none fixed z-[200] flex w-80 max-w-[calc(100vw-2rem)] flex-col gap-2"
      style={posto ?? { right: MARGINE_NOTIFICHE, bottom: MARGINE_NOTIFICHE }}
    >
      {toasts.map((t) => (
        <div
          key={t.id}
          role="status"
          className="pointer-events-auto flex items-start gap-2 rounded-lg border border-border-strong bg-card p-3 text-card-foreground shadow-lg"
        >
          <div className="min-w-0 flex-1">
            <div className="text-sm font-medium break-words">{t.title}</div>
            {t.description !== undefined && (
              <div className="mt-0.5 text-xs break-words text-muted-foreground">{t.description}</div>
            )}
          </div>
          <button
            type="button"
            aria-label="Dismiss notification"
            onClick={() => dismiss(t.id)}
            className="-m-1 inline-flex size-6 shrink-0 items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-accent hover:text-accent-foreground focus-visible:ring-2 focus-visible:ring-ring"
          >
            <X className="size-4" />
          </button>
        </div>
      ))}
    </div>
  );
}
