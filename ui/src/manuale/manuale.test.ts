import { describe, expect, test } from "vitest";
import { ancoraTitolo, CAPITOLI, MANUALE } from "./manuale";

const TITOLI = [
  "1. What the app is for",
  "2. Getting started: opening or creating a project",
  "3. Login and users",
  "4. The interface: menu, context bar, sidebar",
  "5. Importing a plan from MS Project",
  "6. Importing/exporting the Excel workbook",
  "7. Dashboard",
  "8. WBS",
  "9. Tasks and resources",
  "10. Baseline and change requests",
  "11. Recording progress",
  "12. Approvals",
  "13. Gantt",
  "14. Workstreams and schedule (removed)",
  "15. Buffer and reserves",
  "16. EVM Monitoring",
  "17. Forecast: EAC, Earned Schedule",
  "18. Kanban",
  "19. Cost governance",
  "20. Data quality",
  "21. The example project, step by step",
  "22. Report",
  "23. Daily report and Master report",
  "24. Punch List",
  "25. Open Point",
  "26. Project documentation",
  "27. Scopes and users",
  "28. Version history",
  "29. Synchronization and multi-user work",
  "30. Working calendars",
  "31. Diagnostics",
  "32. Keyboard shortcuts",
  "33. Roles and permissions",
  "34. EVM glossary",
  "35. Known limitations",
];

describe("user manual", () => {
  test("opens with its title and holds the 35 chapters in order", () => {
    expect(MANUALE.startsWith("# User Manual — Orvana\r\n")).toBe(true);
    expect(CAPITOLI.map((c) => c.titolo)).toEqual(TITOLI);
    const h2 = MANUALE.split("\r\n").filter((r) => r.startsWith("## ")).map((r) => r.slice(3));
    expect(h2).toEqual(["Table of contents", ...TITOLI]);
  });

  test.each([
    { titolo: "4. The interface: menu, context bar, sidebar", ancora: "4-the-interface-menu-context-bar-sidebar" },
    { titolo: "6. Importing/exporting the Excel workbook", ancora: "6-importingexporting-the-excel-workbook" },
    { titolo: "14. Workstreams and schedule (removed)", ancora: "14-workstreams-and-schedule-removed" },
    { titolo: "17. Forecast: EAC, Earned Schedule", ancora: "17-forecast-eac-earned-schedule" },
  ])("the anchor of $titolo", ({ titolo, ancora }) => {
    expect(ancoraTitolo(titolo)).toBe(ancora);
  });

  test("every link of the table of contents and every cross-reference points at a heading of the manual", () => {
    const ancore = new Set(
      MANUALE.split("\r\n")
        .filter((r) => /^#{2,4} /.test(r))
        .map((r) => ancoraTitolo(r.replace(/^#+ /, ""))),
    );
    const collegamenti = [...MANUALE.matchAll(/\]\(#([^)]+)\)/g)].map((m) => m[1]);
    expect(collegamenti.length).toBeGreaterThanOrEqual(35);
    for (const c of collegamenti) expect(ancore).toContain(c);
  });

  test("every line ends in CR LF", () => {
    expect(MANUALE.endsWith("\r\n")).toBe(true);
    expect(MANUALE.replace(/\r\n/g, "")).not.toMatch(/[\r\n]/);
  });

  test("holds no link to an outside address", () => {
    expect(MANUALE).not.toMatch(/\]\((?!#)/);
    expect(MANUALE).not.toMatch(/https?:\/\//);
  });

  test("quotes on-screen texts between « and », always paired", () => {
    expect((MANUALE.match(/«/g) ?? []).length).toBe((MANUALE.match(/»/g) ?? []).length);
    expect((MANUALE.match(/«/g) ?? []).length).toBeGreaterThan(300);
  });

  test("chapter 32 and chapter 34 carry their tables", () => {
    const tabella = (n: number) => CAPITOLI[n - 1].testo.split("\n").filter((r) => r.startsWith("|"));
    expect(tabella(32).some((r) => r.startsWith("| Ctrl+K |"))).toBe(true);
    const glossario = tabella(34);
    for (const sigla of ["BAC", "EAC ottimistica", "TCPI", "ES", "AT", "SPI(t)", "SV(t)"]) {
      expect(glossario.some((r) => r.startsWith(`| ${sigla} |`))).toBe(true);
    }
  });
});
