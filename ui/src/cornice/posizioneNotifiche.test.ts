import { afterEach, describe, expect, test, vi } from "vitest";
import { controlliVisibili, DISTACCO_NOTIFICHE, postoLibero, siToccano, type Posto, type Rettangolo } from "./posizioneNotifiche";

const FINESTRA = { w: 1280, h: 800 };
const L = 320;
const A = 56;
const ANGOLO = { left: 1280 - 16 - L, top: 800 - 16 - A };

const r = (left: number, top: number, right: number, bottom: number): Rettangolo => ({ left, top, right, bottom });
const scatola = (p: Posto): Rettangolo => r(p.left, p.top, p.left + L, p.top + A);
// The status bar's button at the bottom right, and a table's last row of actions just above the status bar.
const PULSANTE_STATO = r(1130, 778, 1270, 798);
const AZIONI_RIGA = r(1030, 730, 1250, 760);
// Every row of a long table, with its Reason field and Accept button at the right, from the top to the status bar.
const RIGHE = Array.from({ length: 14 }, (_, i) => r(1030, 120 + i * 48, 1250, 150 + i * 48));

describe("where the notices stand", () => {
  test.each([
    { nome: "nothing in the corner: the corner", controlli: [] as Rettangolo[], attuale: null, atteso: ANGOLO },
    { nome: "a control far from the corner changes nothing", controlli: [r(10, 10, 100, 40)], attuale: null, atteso: ANGOLO },
    {
      nome: "a control touching the corner only by the gap kept from it moves the stack",
      controlli: [r(ANGOLO.left - 20, ANGOLO.top - 20, ANGOLO.left - DISTACCO_NOTIFICHE + 1, ANGOLO.top - DISTACCO_NOTIFICHE + 1)],
      attuale: null,
      atteso: null,
    },
    { nome: "the status bar's button: the stack rises above it", controlli: [PULSANTE_STATO], attuale: null, atteso: { left: ANGOLO.left, top: ANGOLO.top - 16 } },
    { nome: "a place still free is kept", controlli: [PULSANTE_STATO], attuale: { left: 500, top: 300 }, atteso: { left: 500, top: 300 } },
    { nome: "a place that a control now reaches is left", controlli: [r(600, 320, 640, 340)], attuale: { left: 500, top: 300 }, atteso: ANGOLO },
    { nome: "a place outside the window after a resize is left", controlli: [], attuale: { left: 1200, top: 300 }, atteso: ANGOLO },
  ])("$nome", ({ controlli, attuale, atteso }) => {
    const p = postoLibero({ larghezza: L, altezza: A, finestra: FINESTRA, controlli, attuale });
    if (atteso !== null) expect(p).toEqual(atteso);
    for (const c of controlli) expect(siToccano(scatola(p), c)).toBe(false);
  });

  test("over a table whose every row has actions at the right, the stack takes the nearest free place and covers none", () => {
    const controlli = [...RIGHE, AZIONI_RIGA, PULSANTE_STATO];
    const p = postoLibero({ larghezza: L, altezza: A, finestra: FINESTRA, controlli, attuale: null });
    for (const c of controlli) expect(siToccano(scatola(p), r(c.left - 4, c.top - 4, c.right + 4, c.bottom + 4))).toBe(false);
    expect(p.left + L).toBeLessThanOrEqual(1030 - DISTACCO_NOTIFICHE);
    expect(p.top).toBeGreaterThanOrEqual(16);
    expect(p.left).toBeGreaterThanOrEqual(16);
  });

  test("when every place covers a control, the one covering the fewest", () => {
    // A grid of small buttons all over the window, with one gap in the middle column: one button is unavoidable.
    const controlli: Rettangolo[] = [];
    for (let x = 0; x < 1280; x += 100) for (let y = 0; y < 800; y += 40) controlli.push(r(x, y, x + 60, y + 20));
    const p = postoLibero({ larghezza: L, altezza: A, finestra: FINESTRA, controlli, attuale: null });
    const quanti = controlli.filter((c) => siToccano(scatola(p), r(c.left - 4, c.top - 4, c.right + 4, c.bottom + 4))).length;
    expect(quanti).toBeGreaterThan(0);
    expect(quanti).toBeLessThanOrEqual(8);
  });

  test("a window narrower than a notice keeps it at the left margin", () => {
    expect(postoLibero({ larghezza: L, altezza: A, finestra: { w: 300, h: 400 }, controlli: [], attuale: null })).toEqual({ left: 16, top: 400 - 16 - A });
  });
});

describe("what the notices keep clear of", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    document.body.innerHTML = "";
  });

  // jsdom lays nothing out: each element gets the box its data-box attribute gives it.
  function pagina(html: string) {
    document.body.innerHTML = html;
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
      const [left, top, right, bottom] = (this.getAttribute("data-box") ?? "0,0,0,0").split(",").map(Number);
      return { left, top, right, bottom, x: left, y: top, width: right - left, height: bottom - top, toJSON: () => ({}) } as DOMRect;
    });
  }
  const CAMPO = `<label><span data-box="0,600,200,616">Hours on task (%)</span><input data-box="0,620,200,650" aria-describedby="m"><span id="m" aria-hidden="true" data-motivo-campo data-box="0,652,200,716">Please enter a valid value.</span></label>`;

  test.each([
    { nome: "a field and the reason under it", html: CAMPO, attesi: [r(0, 620, 200, 650), r(0, 652, 200, 716)] },
    { nome: "nothing of a field behind an open dialog", html: `<div aria-hidden="true">${CAMPO}</div>`, attesi: [] },
    { nome: "no other text hidden from assistive technology", html: `<span aria-hidden="true" data-box="0,0,100,20">★</span>`, attesi: [] },
  ])("$nome", ({ html, attesi }) => {
    pagina(html);
    expect(controlliVisibili(document, null)).toEqual(attesi);
  });
});
