import { afterEach, describe, expect, test, vi } from "vitest";
import { esportaCsv, testoCsv } from "./csv";
import { storeToast } from "@/stato/toast";

describe("testoCsv", () => {
  test.each([
    {
      nome: "an empty list writes the mark, the header and a line feed",
      intestazioni: ["Severity", "Code", "Task/WBS", "Message", "Suggestion", "Status", "User"],
      righe: [],
      atteso: "\uFEFFSeverity,Code,Task/WBS,Message,Suggestion,Status,User\n",
    },
    {
      nome: "quotes inside a value are doubled",
      intestazioni: ["Message"],
      righe: [['the "late" task']],
      atteso: '\uFEFFMessage\n"the ""late"" task"\n',
    },
    {
      nome: "missing values are empty quoted values",
      intestazioni: ["Severity", "Task", "Category", "Owner"],
      righe: [["Major", null, undefined, ""]],
      atteso: '\uFEFFSeverity,Task,Category,Owner\n"Major","","",""\n',
    },
    {
      nome: "a line feed stays inside its quotes and the file ends with one line feed",
      intestazioni: ["Description", "Due date"],
      righe: [["first line\nsecond line", "2024-03-05"]],
      atteso: '\uFEFFDescription,Due date\n"first line\nsecond line","2024-03-05"\n',
    },
    {
      nome: "a value a spreadsheet would run as a formula gets an apostrophe, wherever it comes from",
      intestazioni: ["Task/WBS", "Message", "User"],
      righe: [
        ["=HYPERLINK(\"http://x\")", "+cmd|' /C calc'!A0", "@admin"],
        ["-2+3", "a=b", " =1"],
      ],
      atteso:
        '\uFEFFTask/WBS,Message,User\n"\'=HYPERLINK(""http://x"")","\'+cmd|\' /C calc\'!A0","\'@admin"\n' +
        '"\'-2+3","a=b"," =1"\n',
    },
    {
      nome: "numbers are never reformatted",
      intestazioni: ["Value"],
      righe: [["1234,50"], ["0012"]],
      atteso: '\uFEFFValue\n"1234,50"\n"0012"\n',
    },
  ])("$nome", ({ intestazioni, righe, atteso }) => {
    expect(testoCsv(intestazioni, righe)).toBe(atteso);
  });
});

describe("esportaCsv", () => {
  afterEach(() => {
    delete (window as Window).webkit;
    storeToast.setState({ toasts: [] });
  });

  function ponte(rispondi: (cmd: string, args: Record<string, unknown>) => Promise<string>) {
    const postMessage = vi.fn((m: { cmd: string; args: Record<string, unknown> }) => rispondi(m.cmd, m.args));
    (window as Window).webkit = { messageHandlers: { core: { postMessage } } };
    return postMessage;
  }

  test("cancelling the dialog writes nothing and shows nothing", async () => {
    const post = ponte(async () => '{"path":null}');
    await esportaCsv("Export punch list", "punch-list.csv", ["A"], [["x"]]);
    expect(post).toHaveBeenCalledTimes(1);
    expect(post.mock.calls[0][0].args).toMatchObject({
      title: "Export punch list",
      defaultPath: "punch-list.csv",
      filters: [{ name: "CSV", extensions: ["csv"] }],
      confirmOverwrite: false,
    });
    expect(storeToast.getState().toasts).toEqual([]);
  });

  test("writes through salva_testo and reports the core's refusal verbatim", async () => {
    const post = ponte(async (cmd) => {
      if (cmd === "shell:dialogo.salva") return '{"path":"/tmp/a.csv"}';
      throw new Error("il file /tmp/a.csv esiste già");
    });
    await esportaCsv("Export open points", "open-points.csv", ["Priority"], [["High"]]);
    expect(post.mock.calls[1][0]).toEqual({
      cmd: "salva_testo",
      args: { percorso: "/tmp/a.csv", contenuto: '\uFEFFPriority\n"High"\n' },
    });
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual([
      ["Export failed", "il file /tmp/a.csv esiste già"],
    ]);
  });

  test("a successful write shows no notice", async () => {
    ponte(async (cmd) => (cmd === "shell:dialogo.salva" ? '{"path":"/tmp/b.csv"}' : "null"));
    await esportaCsv("Export", "x.csv", ["A"], []);
    expect(storeToast.getState().toasts).toEqual([]);
  });
});
