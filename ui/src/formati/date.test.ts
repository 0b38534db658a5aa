import { describe, expect, test } from "vitest";
import { componiData, interpretaData, oggi, versoCalendario } from "./date";
import { celleMese, spostaMese } from "./CalendarioMese";

describe("interpretaData", () => {
  test.each([
    { nome: "ISO", testo: "2024-03-05" },
    { nome: "slashes, year first", testo: "2024/3/5" },
    { nome: "dots, year first", testo: "2024.03.05" },
    { nome: "blanks", testo: "2024 3 5" },
    { nome: "short Italian", testo: "5.3.2024" },
    { nome: "padded Italian", testo: "05/03/2024" },
    { nome: "two-digit year", testo: "5-3-24" },
    { nome: "blanks around", testo: "  5.3.2024  " },
    { nome: "time after", testo: "5.3.2024 10:30" },
    { nome: "time before", testo: "10:30 5.3.2024" },
    { nome: "instant", testo: "2024-03-05T10:00:00Z" },
    { nome: "eight digits", testo: "20240305" },
    { nome: "runs of separators", testo: "5..3..2024" },
    { nome: "separators at the ends", testo: "/5/3/2024/" },
    { nome: "three-digit month after a year", testo: "2024-003-05" },
  ])("$nome reads as 2024-03-05", ({ testo }) => {
    expect(interpretaData(testo)).toBe("2024-03-05");
  });

  test.each([
    { nome: "two-digit year is always 20xx", testo: "05/03/99", atteso: "2099-03-05" },
    { nome: "a two-digit first piece is a day", testo: "24-03-05", atteso: "2005-03-24" },
    { nome: "leap day", testo: "29.02.2024", atteso: "2024-02-29" },
    { nome: "leap day of 2000", testo: "29.2.2000", atteso: "2000-02-29" },
    { nome: "year 1 padded", testo: "0001-01-01", atteso: "0001-01-01" },
    { nome: "two digits typed so far", testo: "5.4.20", atteso: "2020-04-05" },
  ])("$nome", ({ testo, atteso }) => {
    expect(interpretaData(testo)).toBe(atteso);
  });

  test.each([
    { nome: "no leap day in 2023", testo: "29.02.2023" },
    { nome: "no leap day in 1900", testo: "29.02.1900" },
    { nome: "31 April", testo: "31/04/2024" },
    { nome: "month 13", testo: "2024-13-01" },
    { nome: "day zero", testo: "00/01/2024" },
    { nome: "year zero", testo: "0000-01-01" },
    { nome: "three-digit day", testo: "123.4.2024" },
    { nome: "three-digit month", testo: "5.123.2024" },
    { nome: "three-digit year", testo: "5.3.202" },
    { nome: "two pieces", testo: "5.3" },
    { nome: "year and month", testo: "2024-03" },
    { nome: "four pieces", testo: "2024-03-05-07" },
    { nome: "month name", testo: "Jan 5 2024" },
    { nome: "time with dots", testo: "2024-03-05 10.30" },
    { nome: "lower-case t does not cut", testo: "2024-03-05t10:00" },
    { nome: "capital T first", testo: "Tue 5.3.2024" },
    { nome: "empty", testo: "" },
    { nome: "blanks only", testo: "   " },
    { nome: "time only", testo: "10:30" },
    { nome: "seven digits", testo: "2024035" },
    { nome: "eight digits, no such day", testo: "20240230" },
    { nome: "non-ASCII digits", testo: "５.３.２０２４" },
  ])("$nome gives nothing", ({ testo }) => {
    expect(interpretaData(testo)).toBeUndefined();
  });
});

describe("componiData", () => {
  test.each([
    { nome: "a real day", a: [2024, 3, 5], atteso: "2024-03-05" },
    { nome: "fractional day", a: [2024, 3, 5.5], atteso: undefined },
    { nome: "year above 9999", a: [10000, 1, 1], atteso: undefined },
    { nome: "31 in a 30-day month", a: [2024, 6, 31], atteso: undefined },
    { nome: "year zero-padded", a: [987, 12, 31], atteso: "0987-12-31" },
  ])("$nome", ({ a, atteso }) => {
    expect(componiData(a[0], a[1], a[2])).toBe(atteso);
  });
});

test("oggi is the local calendar day", () => {
  expect(oggi(new Date(2024, 0, 9, 23, 59))).toBe("2024-01-09");
});

describe("versoCalendario", () => {
  test.each([
    { nome: "focus into the marked pop-up", marcato: true, atteso: true },
    { nome: "focus elsewhere", marcato: false, atteso: false },
  ])("$nome", ({ marcato, atteso }) => {
    const contenitore = document.createElement("div");
    if (marcato) contenitore.setAttribute("data-calendario", "");
    const bottone = document.createElement("button");
    contenitore.appendChild(bottone);
    document.body.appendChild(contenitore);
    expect(versoCalendario({ relatedTarget: bottone })).toBe(atteso);
    contenitore.remove();
  });

  test("focus leaving the page is not towards the calendar", () => {
    expect(versoCalendario({ relatedTarget: null })).toBe(false);
  });
});

describe("month view", () => {
  test("February 2024 starts with three blanks and ends with 29 and three blanks", () => {
    const celle = celleMese({ anno: 2024, mese: 2 });
    expect(celle.slice(0, 4)).toEqual([null, null, null, 1]);
    expect(celle.slice(-4)).toEqual([29, null, null, null]);
    expect(celle.length % 7).toBe(0);
  });

  test.each([
    { nome: "next month across a year end", da: { anno: 2024, mese: 12 }, delta: 1, atteso: { anno: 2025, mese: 1 } },
    { nome: "previous month across a year start", da: { anno: 2024, mese: 1 }, delta: -1, atteso: { anno: 2023, mese: 12 } },
    { nome: "previous year", da: { anno: 2024, mese: 5 }, delta: -12, atteso: { anno: 2023, mese: 5 } },
  ])("$nome", ({ da, delta, atteso }) => {
    expect(spostaMese(da, delta)).toEqual(atteso);
  });

  test("a month that starts on Monday has no leading blank", () => {
    expect(celleMese({ anno: 2024, mese: 1 })[0]).toBe(1);
  });
});
