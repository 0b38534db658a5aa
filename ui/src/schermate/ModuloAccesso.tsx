import { useState, type FormEvent } from "react";
import { invocaComando } from "@/ponte/comandi";
import { storeProgetto } from "@/stato/progetto";
import { apriProgetto } from "@/cornice/progetti";
import { Button } from "@/componenti/Button";
import { CampoTesto } from "@/componenti/CampoTesto";

interface UtenteConnesso {
  id: number;
  uid: string;
  nome: string;
  ruoli: string[];
}

/**
 * Why the form cannot be sent as it stands, or null. The web view shows no bubble for `required`, so the page says
 * it itself, before asking the core.
 */
export function motivoAccessoIncompleto(identificativo: string, password: string): string | null {
  const manca = [identificativo.trim() === "" && "identifier", password === "" && "password"].filter(Boolean);
  if (manca.length === 0) return null;
  return `Enter your ${manca.join(" and ")} to sign in.`;
}

/** The login page of the open project; the window shows nothing else until someone signs in. */
export function ModuloAccesso({ percorso, nomeProgetto }: { percorso: string; nomeProgetto: string }) {
  const [identificativo, setIdentificativo] = useState("");
  const [password, setPassword] = useState("");
  const [errore, setErrore] = useState<string | null>(null);
  const [inCorso, setInCorso] = useState(false);

  const accedi = async (e: FormEvent) => {
    e.preventDefault();
    const incompleto = motivoAccessoIncompleto(identificativo, password);
    if (incompleto !== null) {
      setErrore(incompleto);
      return;
    }
    setInCorso(true);
    setErrore(null);
    try {
      // The identifier is trimmed here: the core stores identifiers without blanks. The password goes as typed.
      const u = await invocaComando<UtenteConnesso>(percorso, "accedi", { userUid: identificativo.trim(), password });
      storeProgetto.getState().setAttore(u.id, u.nome, u.ruoli);
    } catch (err) {
      setErrore(String(err));
    } finally {
      setInCorso(false);
    }
  };

  return (
    <div className="flex h-screen items-center justify-center bg-zona-schede p-4">
      <div className="w-[min(360px,90vw)] rounded-xl border border-border-strong bg-card p-6 text-card-foreground shadow-lg">
        {/* The logo is drawn for a light ground: in the dark theme it sits on a light plate. */}
        <div className="mx-auto mb-4 w-fit rounded-lg dark:bg-slate-100 dark:px-3 dark:py-1.5">
          <img src="/branding/logo-orizzontale.png" alt="Brenvik" className="h-12 w-auto" />
        </div>
        <h1 className="truncate text-center text-sm font-semibold" title={nomeProgetto}>
          {nomeProgetto}
        </h1>
        <p className="mt-0.5 text-center text-xs text-muted-foreground">Sign in to continue.</p>
        <form noValidate onSubmit={accedi} className="mt-5 flex flex-col gap-3">
          <CampoTesto
            etichetta="Identifier"
            autoFocus
            required
            type="text"
            autoComplete="username"
            value={identificativo}
            onChange={setIdentificativo}
          />
          <CampoTesto
            etichetta="Password"
            required
            type="password"
            autoComplete="current-password"
            value={password}
            onChange={setPassword}
          />
          {errore !== null && (
            <p role="alert" className="text-xs text-semaforo-rosso">
              {errore}
            </p>
          )}
          <Button type="submit" disabled={inCorso} className="mt-1 w-full">
            Sign in
          </Button>
        </form>
        <button
          type="button"
          onClick={() => void apriProgetto()}
          className="mx-auto mt-4 block rounded-sm text-xs text-muted-foreground underline-offset-2 outline-none hover:text-foreground hover:underline focus-visible:ring-2 focus-visible:ring-ring"
        >
          Open a different project…
        </button>
      </div>
    </div>
  );
}
