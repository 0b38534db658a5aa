// The body of a large reply the shell keeps for one fetch: fetched and inflated when compressed. Used by the reply
// worker, and on the page itself where no worker can be started.
import { gunzipSync } from "fflate";

export interface TempiCorpo {
  byte: number;
  presoMs: number;
  inflatoMs: number;
}

/** Rejects with the reason (an Error) when the address gives no body. */
export async function leggiCorpoRisposta(indirizzo: string, gzip: boolean): Promise<{ corpo: Uint8Array; tempi: TempiCorpo }> {
  const t0 = performance.now();
  const r = await fetch(indirizzo, { cache: "no-store" });
  if (!r.ok) throw new Error(`status ${r.status}`);
  let corpo = new Uint8Array(await r.arrayBuffer());
  const t1 = performance.now();
  const compressi = corpo.length;
  // fflate: the browser's DecompressionStream measured several times slower on these bodies.
  if (gzip) corpo = gunzipSync(corpo);
  return { corpo, tempi: { byte: compressi, presoMs: t1 - t0, inflatoMs: performance.now() - t1 } };
}
