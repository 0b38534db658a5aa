import { FolderOpen, Import, Sheet, type LucideIcon } from "lucide-react";
import { eseguiComandoUi } from "@/cornice/comandiUi";

const AVVII: { icona: LucideIcon; titolo: string; riga: string; comando: string }[] = [
  { icona: Import, titolo: "New from MS Project export", riga: "XML MSPDI, Excel or CSV", comando: "file.importa-piano" },
  { icona: FolderOpen, titolo: "Open", riga: "Existing .evmproj project", comando: "file.apri" },
  { icona: Sheet, titolo: "Import Excel workbook", riga: "Serdana format", comando: "file.importa-workbook" },
];

/** The start screen: the ways into a project. */
export function SchermataHome() {
  return (
    <div className="flex min-h-full items-center justify-center p-8">
      <div className="w-full max-w-2xl">
        <h1 className="text-lg font-semibold">Recent projects</h1>
        <p className="mt-1 text-sm text-muted-foreground">
          No recent project: import a plan export or an Excel workbook to get started.
        </p>
        <div className="mt-6 grid grid-cols-2 gap-3">
          {AVVII.map(({ icona: Icona, titolo, riga, comando }) => (
            <button
              key={comando}
              type="button"
              onClick={() => eseguiComandoUi(comando)}
              className="flex items-start gap-3 rounded-lg border border-border-strong bg-card p-4 text-left shadow-xs outline-none transition-colors hover:border-ambra hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring"
            >
              <span className="flex size-9 shrink-0 items-center justify-center rounded-md bg-ambra/15 text-ambra">
                <Icona className="size-5" aria-hidden="true" />
              </span>
              <span className="min-w-0">
                <span className="block text-sm font-medium">{titolo}</span>
                <span className="mt-0.5 block text-xs text-muted-foreground">{riga}</span>
              </span>
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
