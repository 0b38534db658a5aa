import { afterEach, describe, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { FormNuovoTask } from "@/schermate/pianificazione/FormNuovoTask";
import { SezioneUtenti, TESTO_RUOLI_ALTRA_COPIA } from "@/schermate/SezioneUtenti";
import { storeToast } from "@/stato/toast";

afterEach(() => {
  cleanup();
  delete (window as Window).webkit;
  storeToast.setState({ toasts: [] });
});

function ponte() {
  const post = vi.fn(async () => "null");
  (window as Window).webkit = { messageHandlers: { core: { postMessage: post } } };
  return post;
}

const notifiche = () => storeToast.getState().toasts.map((t) => [t.title, t.description]);

function campo(etichetta: string): HTMLInputElement {
  return screen.getByText(etichetta, { selector: "span" }).parentElement!.querySelector("input")!;
}

describe("a refused form says why and asks nothing of the core", () => {
  test.each([
    { nome: "no name", nomeTask: "", inizio: "2026-03-01", atteso: "Name: required" },
    {
      nome: "a date that does not exist",
      nomeTask: "Scavi",
      inizio: "31/02/2026",
      atteso: "Start: Unrecognised date. Accepted:",
    },
  ])("new task: $nome", ({ nomeTask, inizio, atteso }) => {
    const post = ponte();
    render(<FormNuovoTask percorso="/p/x.evmproj" onCreato={async () => {}} />);
    fireEvent.change(campo("Name"), { target: { value: nomeTask } });
    fireEvent.change(campo("Start"), { target: { value: inizio } });
    fireEvent.click(screen.getByRole("button", { name: "New task" }));
    expect(notifiche()).toHaveLength(1);
    expect(notifiche()[0][0]).toBe("Task not created");
    expect(notifiche()[0][1]).toContain(atteso);
    expect(post).not.toHaveBeenCalled();
  });

  test.each([
    { nome: "no role", password: "segreta", ruolo: false, atteso: "Roles: choose at least one" },
    { nome: "a one-letter password", password: "x", ruolo: true, atteso: "Password: at least 4 characters" },
    {
      nome: "both",
      password: "x",
      ruolo: false,
      atteso: "Password: at least 4 characters; Roles: choose at least one",
    },
  ])("new user: $nome", ({ password, ruolo, atteso }) => {
    const post = ponte();
    render(<SezioneUtenti percorso="/p/x.evmproj" utenti={[]} ricarica={async () => {}} />);
    fireEvent.change(campo("Identifier"), { target: { value: "ada" } });
    fireEvent.change(campo("Name"), { target: { value: "Ada" } });
    fireEvent.change(campo("Password"), { target: { value: password } });
    if (ruolo) fireEvent.click(screen.getAllByRole("checkbox")[0]);
    fireEvent.click(screen.getByRole("button", { name: "Add user" }));
    expect(notifiche()).toEqual([["User not created", atteso]]);
    expect(post).not.toHaveBeenCalled();
  });

  test("a complete new user goes to the core", () => {
    const post = ponte();
    render(<SezioneUtenti percorso="/p/x.evmproj" utenti={[]} ricarica={async () => {}} />);
    fireEvent.change(campo("Identifier"), { target: { value: "ada" } });
    fireEvent.change(campo("Name"), { target: { value: "Ada" } });
    fireEvent.change(campo("Password"), { target: { value: "segreta" } });
    fireEvent.click(screen.getAllByRole("checkbox")[0]);
    fireEvent.click(screen.getByRole("button", { name: "Add user" }));
    expect(notifiche()).toEqual([]);
    expect(post).toHaveBeenCalledOnce();
  });
});

describe("the Users table", () => {
  test.each([
    { nome: "a user made here shows its roles", ruoli: ["supervisore"], testo: "Supervisor", nota: false },
    { nome: "a user made on another copy says why it has none here and how roles are given", ruoli: [], testo: TESTO_RUOLI_ALTRA_COPIA, nota: true },
  ])("$nome", ({ ruoli, testo, nota }) => {
    render(<SezioneUtenti percorso="/p/x.evmproj" utenti={[{ id: 2, uid: "mrossi", nome: "Mario Rossi", ruoli, attivo: true }]} ricarica={async () => {}} />);
    const riga = screen.getByText("mrossi").closest("tr")!;
    expect(riga.textContent).toContain(testo);
    expect(riga.textContent?.includes("made on another copy")).toBe(nota);
  });
});
