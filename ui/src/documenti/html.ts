// HTML escaping for every text that is put into a page outside the safe markdown renderer.

const ENTITA: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function escapeHtml(testo: string): string {
  return testo.replace(/[&<>"']/g, (c) => ENTITA[c]);
}

/** A logo is only ever a PNG or JPEG data URL whose payload is valid Base64; anything else is not shown. */
export function logoValido(url: string | null | undefined): url is string {
  if (typeof url !== "string") return false;
  const m = /^data:image\/(png|jpeg);base64,([A-Za-z0-9+/]*={0,2})$/.exec(url);
  return m !== null && m[2].length % 4 === 0;
}
