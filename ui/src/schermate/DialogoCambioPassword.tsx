import { useState, type FormEvent } from "react";
import { Dialog } from "radix-ui";
import { invocaComando, notifica } from "@/ponte/comandi";
import { Button } from "@/componenti/Button";
import { CampoTesto } from "@/componenti/CampoTesto";
import { TestataDialogo } from "@/componenti/TestataDialogo";

export const PASSWORD_NON_COINCIDONO = "The new password and its confirmation don't match.";

/** The signed-in user changes their own password; every closing empties the fields. */
export function DialogoCambioPassword({
  percorso,
  userId,
  aperto,
  onOpenChange,
}: {
  percorso: string;
  userId: number;
  aperto: boolean;
  onOpenChange: (aperto: boolean) => void;
}) {
  const [attuale, setAttuale] = useState("");
  const [nuova, setNuova] = useState("");
  const [conferma, setConferma] = useState("");
  const [errore, setErrore] = useState<string | null>(null);
  const [inCorso, setInCorso] = useState(false);

  const svuota = () => {
    setAttuale("");
    setNuova("");
    setConferma("");
    setErrore(null);
  };
  const cambiaApertura = (a: boolean) => {
    if (!a) svuota();
    onOpenChange(a);
  };

  const invia = async (e: FormEvent) => {
    e.preventDefault();
    if (nuova !== conferma) {
      setErrore(PASSWORD_NON_COINCIDONO);
      return;
    }
    setInCorso(true);
    setErrore(null);
    try {
      await invocaComando(percorso, "cambia_password", { userId, attuale, nuova });
      notifica("Password changed");
      cambiaApertura(false);
    } catch (err) {
      setErrore(String(err));
    } finally {
      setInCorso(false);
    }
  };

  return (
    <Dialog.Root open={aperto} onOpenChange={cambiaApertura}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed top-1/2 left-1/2 z-50 w-[min(360px,95vw)] -translate-x-1/2 -translate-y-1/2 overflow-hidden rounded-lg border border-border-strong bg-card text-card-foreground shadow-lg"
        >
          <TestataDialogo titolo="Change password" />
          <form onSubmit={invia} className="flex flex-col gap-3 p-4">
            <CampoTesto
              etichetta="Current password"
              autoFocus
              required
              type="password"
              autoComplete="current-password"
              value={attuale}
              onChange={setAttuale}
            />
            <CampoTesto
              etichetta="New password"
              required
              minLength={4}
              type="password"
              autoComplete="new-password"
              value={nuova}
              onChange={setNuova}
            />
            <CampoTesto
              etichetta="Confirm new password"
              required
              minLength={4}
              type="password"
              autoComplete="new-password"
              value={conferma}
              onChange={setConferma}
            />
            {errore !== null && (
              <p role="alert" className="text-xs text-semaforo-rosso">
                {errore}
              </p>
            )}
            <div className="mt-1 flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={() => cambiaApertura(false)}>
                Cancel
              </Button>
              <Button type="submit" disabled={inCorso}>
                Change
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
