// The frame that shows a report: scripts never run in it (no "allow-scripts"), whatever the data hold; it keeps
// the page's origin only so that "Print / Export PDF" can open the print dialog on it.
import { forwardRef } from "react";
import { eseguiAzione } from "@/ponte/comandi";
import { dialogoSalva } from "@/ponte/shell";
import { base64Utf8, scriviFile } from "@/schermate/documentazione/comuni";

export const FrameReport = forwardRef<HTMLIFrameElement, { titolo: string; html: string }>(function FrameReport({ titolo, html }, ref) {
  return <iframe ref={ref} title={titolo} sandbox="allow-same-origin allow-modals" srcDoc={html} className="h-full w-full rounded-md border bg-[#e5e7eb]" />;
});

/** Save dialog, then the document through the replace-by-rename writer: a failed export never leaves half a file. */
export async function esportaHtml(titolo: string, nome: string, html: string): Promise<void> {
  const file = await dialogoSalva({ title: titolo, defaultPath: nome, filters: [{ name: "HTML", extensions: ["html"] }], confirmOverwrite: true });
  if (!file) return;
  await eseguiAzione("Export failed", () => scriviFile(file, base64Utf8(html)));
}

export function stampa(frame: HTMLIFrameElement | null): void {
  frame?.contentWindow?.print();
}
