import { useEffect, useState, type ReactNode } from "react";
import { Globe, Mail } from "lucide-react";
import { apriLink, comandoGrezzo } from "@/ponte/shell";

export const CONTATTO = {
  nome: "Brenvik customer support",
  email: "support@brenvik.it",
  sito: "https://www.brenvik.it",
} as const;

function Collegamento({ href, icona, children }: { href: string; icona: ReactNode; children: ReactNode }) {
  return (
    <li className="flex items-center gap-2">
      <span className="text-zona-accento [&_svg]:size-3.5">{icona}</span>
      <a
        href={href}
        onClick={(e) => {
          e.preventDefault();
          apriLink(href).catch(() => {
            /* outside the desktop shell there is nothing to open it with */
          });
        }}
        className="text-xs hover:underline focus-visible:underline focus-visible:outline-none"
      >
        {children}
      </a>
    </li>
  );
}

/** Product, version as the core reports it, and the maker. */
export function SchermataAbout() {
  const [versione, setVersione] = useState("—");

  useEffect(() => {
    let attuale = true; // an answer after the screen has closed is dropped
    comandoGrezzo<string>("versione_app").then(
      (v) => attuale && setVersione(String(v)),
      () => {
        /* the version stays "—", with no notice: the page is informative */
      },
    );
    return () => {
      attuale = false;
    };
  }, []);

  return (
    <div className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-md flex-col items-center gap-4 px-6 py-10 text-center">
        <img src="/branding/logo-verticale.png" alt="Brenvik" className="h-32 w-auto" />
        <div>
          <h1 className="text-base font-semibold">Orvana</h1>
          <p className="text-sm text-muted-foreground" data-versione>
            Version {versione}
          </p>
        </div>
        <p className="text-xs text-muted-foreground">Software developed by Brenvik for project management and project engineering.</p>
        <div className="w-full rounded-lg border bg-card p-4 text-left">
          <p className="text-sm font-medium">{CONTATTO.nome}</p>
          <p className="text-xs text-muted-foreground">Brenvik</p>
          <ul className="mt-3 flex flex-col gap-1.5">
            <Collegamento href={`mailto:${CONTATTO.email}`} icona={<Mail aria-hidden />}>
              {CONTATTO.email}
            </Collegamento>
            <Collegamento href={CONTATTO.sito} icona={<Globe aria-hidden />}>
              {CONTATTO.sito.replace(/^https:\/\//, "")}
            </Collegamento>
          </ul>
        </div>
        <p className="text-[11px] leading-snug text-muted-foreground">
          Orvana is a product of Brenvik. Earned value figures follow chapter 3 of the Serdana book. © Brenvik, all
          rights reserved.
        </p>
      </div>
    </div>
  );
}
