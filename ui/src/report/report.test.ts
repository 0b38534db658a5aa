import { describe, expect, test } from "vitest";
import type { MonitoringView, EvmPoint } from "@/schermate/analisi/vistaMonitoraggio";
import type { RigaGantt } from "@/schermate/pianificazione/tipi";
import { hashReport } from "./cornice";
import { corpoMaster, masterReport, periodoValido, sezioneGiorno, type OpzioniMaster } from "./master";
import { corpoPlanning, exportPlanning } from "./planning";
import { CHIAVI_SEZIONI, TUTTE_LE_SEZIONI, reportStato, sezioniReport, type DatiReport, type SceltaSezioni } from "./sezioni";

const risultato = (cpi: number, cv: number) => ({
  cv,
  sv: -1000,
  cpi,
  spi: 0.9,
  etc: 1,
  eac: 2,
  eacOptimistic: 2,
  eacLinear: null,
  vac: 3,
  tcpi: 1.05,
  etcFallback: false,
  cpiLight: cpi >= 0.95 ? "verde" : "rosso",
  spiLight: "giallo",
  warnings: [],
});

function punto(data: string, ev: number, cpiA = 0.97): EvmPoint {
  return {
    snapshotId: 1,
    data,
    sorgente: "import_piano",
    etichetta: null,
    pv: 500_000,
    ev,
    ac: 460_000,
    evm: risultato(0.98, -10_000),
    perWbs: { "1.1": risultato(cpiA, -30_000), "1.2": risultato(1.1, 5_000) },
    perWbsMisure: { "1.1": { bac: 600_000, pv: 300_000, ev: 280_000, ac: 290_000 }, "1.2": { bac: 400_000, pv: 200_000, ev: 170_000, ac: 170_000 } },
    perTask: {},
    perTaskMisure: {},
    perFilone: {},
    perFiloneMisure: {},
  } as unknown as EvmPoint;
}

function dati(campi: Partial<DatiReport> = {}, p = punto("2026-06-30", 450_000)): DatiReport {
  const vista = { bac: 1_000_000, punti: [punto("2026-05-31", 300_000), p], avvisi: [], budgetPerWbs: new Map(), budgetTask: {}, taskSerie: [] } as unknown as MonitoringView;
  return {
    nomeProgetto: "Linea <3>",
    statusDate: "2026-06-30",
    statusDateState: "finale",
    perimetro: "Whole project",
    baseline: "BL1",
    copertura: 0.45,
    pctCompletatoBuffer: 45,
    versioneApp: "2.3.0",
    vista,
    testata: p,
    riserve: null,
    programma: null,
    problemi: [],
    storicoAvanzamento: [
      {
        taskUid: "7",
        taskNome: "Getto",
        statusDate: "2026-06-30",
        registratoIl: "2026-06-30T10:00:00Z",
        stato: "respinto",
        pct: 40,
        inizioEffettivo: "2026-06-01",
        fineEffettiva: null,
        ac: 1000,
        notaAutore: "<script>alert(1)</script>\n\n[x](javascript:alert(1))",
        notaRifiuto: "<b>no</b>",
        allegati: ["foto.jpg"],
      },
    ],
    ...campi,
  };
}

const nessuna = Object.fromEntries(CHIAVI_SEZIONI.map((k) => [k, false])) as SceltaSezioni;

describe("status report", () => {
  test("the hash is reproducible for the same data and changes with one figure", async () => {
    const a = await hashReport(sezioniReport(dati(), TUTTE_LE_SEZIONI));
    const b = await hashReport(sezioniReport(dati(), TUTTE_LE_SEZIONI));
    const c = await hashReport(sezioniReport(dati({}, punto("2026-06-30", 450_001)), TUTTE_LE_SEZIONI));
    const d = await hashReport(sezioniReport(dati({}, punto("2026-06-30", 450_000, 0.96)), { ...nessuna, topScostamenti: true }));
    const e = await hashReport(sezioniReport(dati({}, punto("2026-06-30", 450_000, 0.95)), { ...nessuna, topScostamenti: true }));
    expect(a).toMatch(/^[0-9a-f]{16}$/);
    expect(b).toBe(a);
    expect(c).not.toBe(a);
    expect(d).not.toBe(e);
  });

  test("all sections cleared: nine line feeds, and their hash", async () => {
    const testo = sezioniReport(dati(), nessuna);
    expect(testo).toBe("\n".repeat(9));
    // SHA-256 of nine line feeds.
    expect(await hashReport(testo)).toBe((await hashReport("\n\n\n\n\n\n\n\n\n")).slice(0, 16));
  });

  test("escaping: project name, notes through the safe renderer, rejection note", () => {
    const s = sezioniReport(dati(), TUTTE_LE_SEZIONI);
    const html = reportStato(dati(), s, "0123456789abcdef", "A & B", "<Mario>");
    expect(html).toContain("Linea &lt;3&gt;");
    expect(html).toContain("&lt;script&gt;alert(1)&lt;/script&gt;");
    expect(html).not.toContain("<script");
    expect(html).not.toContain("javascript:");
    expect(html).toContain("Rejected: &lt;b&gt;no&lt;/b&gt;");
    expect(html).toContain("By &lt;Mario&gt;");
    expect(html).toContain("A &amp; B");
  });

  test("provisional banner with the coverage; no point removes summary, deviations and WBS", () => {
    const html = reportStato(dati({ statusDateState: "provvisorio" }), "", "h", "", "—");
    expect(html).toContain("PROVISIONAL — 45% of BAC");
    expect(html).toContain("Provisional — 45% of BAC covered");
    const senza = sezioniReport(dati({ testata: null }), TUTTE_LE_SEZIONI);
    expect(senza).not.toContain("Executive summary");
    expect(senza).not.toContain("Top deviations by WBS");
    expect(senza).toContain("S-curve");
    expect(senza).toContain("<svg");
  });
});

describe("master report", () => {
  const opz: OpzioniMaster = { sezioni: "\n".repeat(9), punchList: true, openPoint: true, azienda: "", autore: "—", da: "2026-06-01", a: "2026-06-07" };
  const giorno = (d: string, nota: string | null, campi: { nome: string; tipo: string; valore: string | null }[] = []) => ({
    giorno: { id: 1, data: d, nota },
    campi: campi.map((c, i) => ({ campoId: i, ...c })),
    avanzamentiCollegati: 0,
  });

  test.each([
    { nome: "boolean 0 is No", campi: [{ nome: "Rain", tipo: "boolean", valore: "0" }], contiene: "<td>No</td>" },
    { nome: "boolean 1 is Yes", campi: [{ nome: "Rain", tipo: "boolean", valore: "1" }], contiene: "<td>Yes</td>" },
    { nome: "field without value not listed", campi: [{ nome: "Crane", tipo: "text", valore: null }], contiene: "No note recorded." },
    { nome: "text escaped", campi: [{ nome: "Crane", tipo: "text", valore: "<i>x</i>" }], contiene: "&lt;i&gt;x&lt;/i&gt;" },
  ])("day section: $nome", ({ campi, contiene }) => {
    expect(sezioneGiorno(giorno("2026-06-02", null, campi))).toContain(contiene);
  });

  test("days in date order, deselected attachment leaves no trace, singular counts", () => {
    const corpo = corpoMaster([giorno("2026-06-03", "b"), giorno("2026-06-02", "a")], [], [], [], { ...opz, punchList: false });
    expect(corpo.indexOf("02/06/2026")).toBeLessThan(corpo.indexOf("03/06/2026"));
    expect(corpo).not.toContain("Attachment 1");
    expect(corpo).toContain("Attachment 2 — Open Points");
    const html = masterReport(dati(), 1, 2, corpo, "h", { ...opz, punchList: false });
    expect(html).toContain("1 daily report · 2 unlinked progress entries");
    expect(html).toContain("<p>Attachment 2 — Open Points</p>");
  });

  test("the status report's header writes its date as people read it; the master report's period as entered", () => {
    expect(reportStato(dati(), "", "h", "", "—")).toContain("Status date 30/06/2026 · Scope");
    expect(masterReport(dati(), 1, 0, "", "h", opz)).toContain("Period 2026-06-01 → 2026-06-07");
  });

  test("invalid period", () => {
    expect(periodoValido("2026-06-08", "2026-06-07")).toBe(false);
    expect(periodoValido("2026-06-07", "2026-06-07")).toBe(true);
    expect(periodoValido("", "2026-06-07")).toBe(false);
  });
});

describe("planning export", () => {
  const riga = (id: number, campi: Partial<RigaGantt> = {}): RigaGantt => ({
    id,
    uid: String(id),
    nome: `Task ${id}`,
    wbs: `1.${id}`,
    inizio: "2026-03-02",
    fine: "2026-03-31",
    inizioBaseline: null,
    fineBaseline: null,
    durataGiorni: 22,
    critico: false,
    riepilogo: false,
    milestone: false,
    pct: 50,
    predecessori: [],
    livello: 1,
    ...campi,
  });
  const base = { calendario: null, assegnazioni: [], nomeProgetto: "P", baseline: "BL", perimetro: "All", autore: "—" };

  test.each([
    { nome: "over 100 fills completely", pct: 120, larghezza: "width:100%" },
    { nome: "negative shows no fill", pct: -5, larghezza: "width:0%" },
  ])("fill: $nome", ({ pct, larghezza }) => {
    expect(corpoPlanning({ ...base, righe: [riga(1, { pct })] })).toContain(`class="barra-riempimento" style="${larghezza}"`);
  });

  test("the span and the task dates as the plan holds them, so the hash covers the same text", () => {
    const c = corpoPlanning({ ...base, righe: [riga(1), riga(2, { inizio: "2026-03-10", fine: "2026-04-15" })] });
    expect(c).toContain("From 2026-03-02 to 2026-04-15 · 2 dated activities");
    expect(c).toContain("2026-03-10");
    expect(c).not.toMatch(/\d\d\/\d\d\/\d{4}/);
  });

  test("milestone diamond without bar, summary thin bar, undated row listed without bar", () => {
    const c = corpoPlanning({
      ...base,
      righe: [riga(1, { riepilogo: true, livello: 0 }), riga(2, { milestone: true, inizio: "2026-03-10", fine: "2026-03-10" }), riga(3, { inizio: null, fine: null })],
    });
    expect(c.match(/class="milestone/g)?.length).toBe(1);
    expect(c.match(/class="riepilogo-barra"/g)?.length).toBe(1);
    expect(c.match(/class="barra[ "]/g)).toBeNull();
    expect(c).toContain("Task 3");
    expect(c).toContain("No resource assigned to any task.");
  });

  test("no dated task", () => {
    expect(corpoPlanning({ ...base, righe: [riga(1, { inizio: null })] })).toContain("No task with planned dates to show.");
  });

  test("a 200-task plan builds and carries its hash", async () => {
    const righe = Array.from({ length: 200 }, (_, i) => riga(i + 1, { nome: `<Task ${i}>` }));
    const html = await exportPlanning({ ...base, righe }, "2.3.0", "01/01/2027");
    expect(html).toMatch(/Report hash [0-9a-f]{16} · app 2\.3\.0 · generated 01\/01\/2027/);
    expect(html).not.toContain("<Task");
  });
});
