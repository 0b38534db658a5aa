// The frame that shows a report (scripts never run in it, whatever the data hold), and the export and print.
import { forwardRef } from "react";
import { FrameHtml } from "@/documenti/FrameHtml";
import { eseguiAzione } from "@/ponte/comandi";
import { dialogoSalva } from "@/ponte/shell";
import { base64Utf8, scriviFile } from "@/schermate/documentazione/comuni";

export const FrameReport = forwardRef<HTMLIFrameElement, { titolo: string; html: string }>(function FrameReport({ titolo, html }, ref) {
  return <FrameHtml ref={ref} titolo={titolo} html={html} className="h-full w-full rounded-md border bg-[#e5e7eb]" />;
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
