import { afterEach, describe, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ModuloAccesso, motivoAccessoIncompleto } from "./ModuloAccesso";

afterEach(() => {
  cleanup();
  delete (window as Window).webkit;
});

describe("signing in with fields left empty", () => {
  test.each([
    { nome: "both empty", id: "", pw: "", atteso: "Enter your identifier and password to sign in." },
    { nome: "blank identifier", id: "   ", pw: "x", atteso: "Enter your identifier to sign in." },
    { nome: "no password", id: "ada", pw: "", atteso: "Enter your password to sign in." },
    { nome: "a password of blanks is a password", id: "ada", pw: "  ", atteso: null },
  ])("$nome", ({ id, pw, atteso }) => {
    expect(motivoAccessoIncompleto(id, pw)).toBe(atteso);
  });

  test("the page says why, and the core is not asked", () => {
    const post = vi.fn(async () => "null");
    (window as Window).webkit = { messageHandlers: { core: { postMessage: post } } };
    render(<ModuloAccesso percorso="/p/x.evmproj" nomeProgetto="x" />);
    fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
    expect(screen.getByRole("alert").textContent).toBe("Enter your identifier and password to sign in.");
    expect(post).not.toHaveBeenCalled();
  });
});
