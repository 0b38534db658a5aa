import { useState, type FormEvent } from "react";
import { Plus } from "lucide-react";
import { eseguiAzione, invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import { storeProgetto } from "@/stato/progetto";
import { Button } from "@/componenti/Button";
import { CampoTesto } from "@/componenti/CampoTesto";
import { Sezione } from "@/componenti/Sezione";
import { stileCampo, stileCellaTabella, stileIntestazioneTabella } from "@/componenti/stili";
import { moduloAccettabile } from "@/componenti/validazione";
import { ETICHETTE_RUOLI, RUOLI, etichettaRuolo } from "@/componenti/ruoli";
import { unisciClassi } from "@/componenti/classi";

export interface VoceUtente {
  id: number;
  uid: string;
  nome: string;
  ruoli: string[];
  attivo: boolean;
}

/** Ticking appends the role, unticking removes it: the list keeps the order of ticking. */
export function alternaRuolo(scelti: readonly string[], ruolo: string, spuntato: boolean): string[] {
  const senza = scelti.filter((r) => r !== ruolo);
  return spuntato ? [...senza, ruolo] : senza;
}

function ReimpostaPassword({ percorso, utente, onChiudi }: { percorso: string; utente: VoceUtente; onChiudi: () => void }) {
  const [nuova, setNuova] = useState("");
  const invia = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    if (!moduloAccettabile(e.currentTarget, "Password not reset")) return;
    try {
      await invocaComando(percorso, "reimposta_password", {
        attoreId: storeProgetto.getState().attoreId,
        userId: utente.id,
        nuova,
      });
    } catch (err) {
      mostraErrore("Password not reset", err);
      return;
    }
    notifica("Password reset");
    onChiudi();
  };
  return (
    <form noValidate onSubmit={invia} className="flex items-center justify-end gap-1.5">
      <input
        autoFocus
        required
        minLength={4}
        type="password"
        autoComplete="new-password"
        placeholder="New password"
        aria-label={`New password for ${utente.nome}`}
        value={nuova}
        onChange={(e) => setNuova(e.target.value)}
        className={unisciClassi(stileCampo, "h-7 w-32")}
      />
      <Button type="submit" size="sm">
        Save
      </Button>
      <Button type="button" size="sm" variant="outline" onClick={onChiudi}>
        Cancel
      </Button>
    </form>
  );
}

export const MOTIVO_SENZA_RUOLI = "Roles: choose at least one";

/**
 * The Roles cell of a user with none. A user made here always has a role (creation asks for one), so a user without
 * any came from another copy through the hub: roles stay with the copy that gave them, and none can be added later.
 */
export const TESTO_RUOLI_ALTRA_COPIA =
  "None on this copy: this user was made on another copy, and roles stay with each copy (they never travel and cannot be added later). The person holds roles on the copy where their user was made; to act with a role on this copy, an administrator creates a user for them here, with its own identifier and roles.";

/** The users of the project: the list, a password reset per row and the form that creates a user. */
export function SezioneUtenti({
  percorso,
  utenti,
  ricarica,
}: {
  percorso: string;
  utenti: VoceUtente[] | null;
  ricarica: () => Promise<void>;
}) {
  const [inReimpostazione, setInReimpostazione] = useState<number | null>(null);
  const [uid, setUid] = useState("");
  const [nome, setNome] = useState("");
  const [password, setPassword] = useState("");
  const [ruoli, setRuoli] = useState<string[]>([]);

  const crea = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    if (!moduloAccettabile(e.currentTarget, "User not created", ruoli.length === 0 ? [MOTIVO_SENZA_RUOLI] : [])) return;
    const fatto = await eseguiAzione(
      "User not created",
      () =>
        invocaComando(percorso, "crea_utente", {
          attoreId: storeProgetto.getState().attoreId,
          uid,
          nome,
          password,
          ruoli,
        }),
      "User created",
    );
    if (!fatto) return;
    setUid("");
    setNome("");
    setPassword("");
    setRuoli([]);
    await ricarica();
  };

  return (
    <Sezione titolo="Users">
      {!utenti || utenti.length === 0 ? (
        <p className="text-sm text-muted-foreground">No user in the project.</p>
      ) : (
        <div className="overflow-auto rounded-md border">
          <table className="w-full border-collapse text-sm">
            <thead>
              <tr>
                <th className={stileIntestazioneTabella}>Identifier</th>
                <th className={stileIntestazioneTabella}>Name</th>
                <th className={stileIntestazioneTabella}>Roles</th>
                <th className={stileIntestazioneTabella} />
              </tr>
            </thead>
            <tbody>
              {utenti.map((u) => (
                <tr key={u.id} className="hover:bg-accent/50">
                  <td className={unisciClassi(stileCellaTabella, "tabular-num")}>{u.uid}</td>
                  <td className={stileCellaTabella}>{u.nome}</td>
                  <td className={unisciClassi(stileCellaTabella, "text-xs")}>
                    {u.ruoli.length > 0 ? (
                      u.ruoli.map(etichettaRuolo).join(", ")
                    ) : (
                      <span className="block max-w-md text-muted-foreground">{TESTO_RUOLI_ALTRA_COPIA}</span>
                    )}
                  </td>
                  <td className={unisciClassi(stileCellaTabella, "w-px py-1 text-right whitespace-nowrap")}>
                    {inReimpostazione === u.id ? (
                      <ReimpostaPassword percorso={percorso} utente={u} onChiudi={() => setInReimpostazione(null)} />
                    ) : (
                      <Button type="button" size="sm" variant="outline" onClick={() => setInReimpostazione(u.id)}>
                        Reset password…
                      </Button>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <form noValidate onSubmit={crea} className="mt-4 grid grid-cols-1 items-start gap-3 md:grid-cols-4">
        <CampoTesto etichetta="Identifier" required type="text" value={uid} onChange={setUid} />
        <CampoTesto etichetta="Name" required type="text" value={nome} onChange={setNome} />
        <CampoTesto
          etichetta="Password"
          required
          minLength={4}
          type="password"
          autoComplete="new-password"
          value={password}
          onChange={setPassword}
        />
        <fieldset className="flex flex-col gap-1 text-xs font-medium">
          <legend className="mb-1">Roles</legend>
          {RUOLI.map((r) => (
            <label key={r} className="flex items-center gap-2 font-normal">
              <input
                type="checkbox"
                checked={ruoli.includes(r)}
                onChange={(e) => setRuoli((s) => alternaRuolo(s, r, e.target.checked))}
                className="size-3.5 accent-[hsl(var(--ring))]"
              />
              {ETICHETTE_RUOLI[r]}
            </label>
          ))}
        </fieldset>
        <div className="flex justify-end md:col-span-4">
          <Button type="submit">
            <Plus />
            Add user
          </Button>
        </div>
      </form>
    </Sezione>
  );
}
