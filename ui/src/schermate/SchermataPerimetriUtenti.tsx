import { usaComando, usaPercorso } from "@/ponte/hooks";
import { MessaggioSchermata } from "@/componenti/Sezione";
import { SezionePerimetri, type RigaPerimetroElenco } from "./SezionePerimetri";
import { SezioneUtenti, type VoceUtente } from "./SezioneUtenti";

/** User scopes: the scopes of the project above its users. */
export function SchermataPerimetriUtenti() {
  const percorso = usaPercorso();
  const [perimetri, ricaricaPerimetri] = usaComando<RigaPerimetroElenco[]>("perimetri_elenco", percorso);
  const [utenti, ricaricaUtenti] = usaComando<VoceUtente[]>("utenti_elenco", percorso);
  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to manage scopes and users." />;
  return (
    <div className="min-h-full bg-card">
      <SezionePerimetri percorso={percorso} perimetri={perimetri} utenti={utenti} ricarica={ricaricaPerimetri} />
      <SezioneUtenti percorso={percorso} utenti={utenti} ricarica={ricaricaUtenti} />
    </div>
  );
}
