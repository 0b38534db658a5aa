// The Letterhead tab: the user's company, logo, default header and footer, stored at every edit.
import { useMemo } from "react";
import { Button, stileCampo, unisciClassi } from "@/componenti";
import { htmlAnteprima } from "@/documenti/anteprima";
import { datiNuovoDocumento, modelloStampa, valoriSegnaposto, type ContestoDocumenti } from "@/documenti/segnaposto";
import { storeDocumentazione } from "@/documenti/store";
import { TEMPLATE_VUOTO } from "@/documenti/template";
import { AiutoSegnaposto, FrameAnteprima, SceltaLogo } from "./comuni";

export function TabCarta({ contesto }: { contesto: ContestoDocumenti }) {
  const carta = storeDocumentazione((s) => s.cartaIntestata);
  const imposta = storeDocumentazione((s) => s.impostaCartaIntestata);
  const anteprima = useMemo(() => {
    const t = { ...TEMPLATE_VUOTO, corpo: "# {{title}}\n\nDocument body…\n" };
    const d = datiNuovoDocumento(t, carta, contesto, "Sample document", "DOC-001", "0");
    return htmlAnteprima(modelloStampa(d, valoriSegnaposto(d, contesto)));
  }, [carta, contesto]);
  return (
    <div className="grid h-full min-h-0 grid-cols-[minmax(320px,420px)_1fr]">
      <div className="flex min-h-0 flex-col gap-3 overflow-auto border-r p-3 text-xs">
        <p className="text-muted-foreground">
          The letterhead is yours, not the project's: it is used by every new document, in any project, on this computer. Each document keeps its own
          copy, so changing it here does not rewrite existing documents.
        </p>
        <label className="flex flex-col gap-1 font-medium">
          <span>Company</span>
          <input placeholder="e.g. Brenvik" value={carta.azienda} onChange={(e) => imposta({ azienda: e.target.value })} className={stileCampo} />
        </label>
        <div className="flex flex-col gap-1 font-medium">
          <span>Logo (PNG or JPEG, max 1 MB)</span>
          <div className="flex items-center gap-2">
            <SceltaLogo logo={carta.logoDataUrl} onScelto={(u) => imposta({ logoDataUrl: u })} />
            {carta.logoDataUrl && (
              <Button type="button" size="sm" variant="ghost" onClick={() => imposta({ logoDataUrl: null })}>
                Remove logo
              </Button>
            )}
          </div>
        </div>
        <label className="flex flex-col gap-1 font-medium">
          <span>Default header (markdown; each line is a line)</span>
          <textarea rows={3} value={carta.intestazione} onChange={(e) => imposta({ intestazione: e.target.value })} className={unisciClassi(stileCampo, "h-auto py-1")} />
        </label>
        <label className="flex flex-col gap-1 font-medium">
          <span>Default footer</span>
          <textarea rows={2} value={carta.piePagina} onChange={(e) => imposta({ piePagina: e.target.value })} className={unisciClassi(stileCampo, "h-auto py-1")} />
        </label>
        <AiutoSegnaposto />
        <p className="text-muted-foreground">Number, revision, status and "Page x of y" are always printed in the right-hand box of the header.</p>
      </div>
      <div className="min-h-0 p-2">
        <FrameAnteprima titolo="Letterhead preview" html={anteprima} />
      </div>
    </div>
  );
}
