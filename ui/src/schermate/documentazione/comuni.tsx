// Pieces shared by the three tabs: the preview frame, the logo picker, the placeholder help, the signature editor
// and the file helpers.
import { useRef, type ReactNode } from "react";
import { ImageIcon, Plus, X } from "lucide-react";
import { Button, ConSuggerimento, stileCampo, unisciClassi } from "@/componenti";
import { mostraErrore } from "@/ponte/comandi";
import { comandoGrezzo } from "@/ponte/shell";
import { FrameHtml } from "@/documenti/FrameHtml";
import { logoValido } from "@/documenti/html";
import { AIUTO_SEGNAPOSTO } from "@/documenti/segnaposto";
import type { Firma, PosizioneFirme } from "@/documenti/tipi";

/** A document preview in the sandboxed frame, where no script of the document can run. */
export function FrameAnteprima({ titolo, html }: { titolo: string; html: string }) {
  return <FrameHtml titolo={titolo} html={html} className="h-full w-full rounded-md border bg-[#e5e7eb]" />;
}

export const MASSIMO_LOGO_BYTE = 1_000_000;

/** Reads a chosen PNG or JPEG as a data URL, refusing other types and files over 1 MB. */
export function SceltaLogo({ logo, onScelto }: { logo: string | null; onScelto: (url: string) => void }) {
  const input = useRef<HTMLInputElement>(null);
  const leggi = (file: File) => {
    if (file.type !== "image/png" && file.type !== "image/jpeg") {
      mostraErrore("Logo not loaded", "Use a PNG or JPEG image.");
      return;
    }
    if (file.size > MASSIMO_LOGO_BYTE) {
      mostraErrore("Logo not loaded", "The image is larger than 1 MB.");
      return;
    }
    const r = new FileReader();
    r.onload = () => {
      const url = String(r.result);
      // What the reader made must be a PNG or JPEG data URL with valid Base64, or it is not taken.
      if (logoValido(url)) onScelto(url);
      else mostraErrore("Logo not loaded", "Use a PNG or JPEG image.");
    };
    r.onerror = () => mostraErrore("Logo not loaded", r.error?.message ?? "");
    r.readAsDataURL(file);
  };
  return (
    <>
      <ConSuggerimento testo="Choose a PNG or JPEG image (max 1 MB)">
        <button
          type="button"
          aria-label="Choose logo"
          onClick={() => input.current?.click()}
          className="flex h-16 w-32 items-center justify-center rounded-md border border-dashed border-border-strong bg-background"
        >
          {logoValido(logo) ? <img src={logo} alt="Logo" className="max-h-14 max-w-28 object-contain" /> : <ImageIcon aria-hidden />}
        </button>
      </ConSuggerimento>
      <input
        ref={input}
        type="file"
        accept="image/png,image/jpeg"
        className="sr-only"
        tabIndex={-1}
        aria-hidden
        data-testid="file-logo"
        onChange={(e) => {
          const f = e.target.files?.[0];
          e.target.value = "";
          if (f) leggi(f);
        }}
      />
    </>
  );
}

export function AiutoSegnaposto() {
  return (
    <details className="text-xs">
      <summary className="cursor-pointer font-medium">Placeholders you can use in header, footer and body</summary>
      <ul className="mt-1 grid grid-cols-2 gap-x-4 gap-y-0.5">
        {AIUTO_SEGNAPOSTO.map((a) => (
          <li key={a.segnaposto}>
            <code>{a.segnaposto}</code> — {a.descrizione}
          </li>
        ))}
      </ul>
    </details>
  );
}

export function EditorFirme({
  firme,
  posizione,
  onFirme,
  onPosizione,
}: {
  firme: Firma[];
  posizione: PosizioneFirme;
  onFirme: (f: Firma[]) => void;
  onPosizione: (p: PosizioneFirme) => void;
}) {
  const cambia = (i: number, campo: keyof Firma, v: string) => onFirme(firme.map((f, j) => (j === i ? { ...f, [campo]: v } : f)));
  return (
    <div className="flex flex-col gap-2 text-xs">
      <div className="flex items-center justify-between gap-2">
        <span className="font-medium">Signatures</span>
        <label className="flex items-center gap-2">
          <span>Signature table position</span>
          <select value={posizione} onChange={(e) => onPosizione(e.target.value as PosizioneFirme)} className={unisciClassi(stileCampo, "w-auto")}>
            <option value="start">At the start ("Approvals", after the title)</option>
            <option value="end">At the end ("Signatures")</option>
          </select>
        </label>
      </div>
      {firme.length === 0 ? (
        <p className="text-muted-foreground">No signature table. Add a role to show one.</p>
      ) : (
        <div className="grid grid-cols-[1.4fr_1.2fr_1fr_auto] gap-1">
          <span className="font-medium">Role</span>
          <span className="font-medium">Name</span>
          <span className="font-medium">Date</span>
          <span />
          {firme.map((f, i) => (
            <Riga key={i}>
              <input aria-label="Role" placeholder="e.g. Approved by (QA)" value={f.role} onChange={(e) => cambia(i, "role", e.target.value)} className={stileCampo} />
              <input aria-label="Name" value={f.name} onChange={(e) => cambia(i, "name", e.target.value)} className={stileCampo} />
              <input aria-label="Date" placeholder="left blank to sign" value={f.date} onChange={(e) => cambia(i, "date", e.target.value)} className={stileCampo} />
              <ConSuggerimento testo="Remove signature">
                <Button type="button" size="icon" variant="ghost" aria-label="Remove signature" onClick={() => onFirme(firme.filter((_, j) => j !== i))}>
                  <X aria-hidden />
                </Button>
              </ConSuggerimento>
            </Riga>
          ))}
        </div>
      )}
      <div>
        <Button type="button" variant="outline" size="sm" onClick={() => onFirme([...firme, { role: "", name: "", date: "" }])}>
          <Plus aria-hidden />
          Add signature
        </Button>
      </div>
    </div>
  );
}

function Riga({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

/** UTF-8 text as Base64, for the binary writer. */
export function base64Utf8(testo: string): string {
  const byte = new TextEncoder().encode(testo);
  let s = "";
  for (let i = 0; i < byte.length; i += 0x8000) s += String.fromCharCode(...byte.subarray(i, i + 0x8000));
  return btoa(s);
}

/** Writes through the core's replace-by-rename writer, so a failed write never leaves a partial file. */
export function scriviFile(percorso: string, base64: string): Promise<unknown> {
  return comandoGrezzo("salva_binario", { percorso, base64 });
}
