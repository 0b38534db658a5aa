// The Documentation screen: the project's documents, the user's templates and the letterhead. Only the first tab
// needs a project; templates and letterhead belong to the user and work without one.
import { useMemo } from "react";
import { Tabs } from "radix-ui";
import { useShallow } from "zustand/react/shallow";
import { MessaggioSchermata } from "@/componenti";
import { storeProgetto } from "@/stato/progetto";
import { storeDocumentazione } from "@/documenti/store";
import type { ContestoDocumenti } from "@/documenti/segnaposto";
import { TabCarta } from "./TabCarta";
import { TabDocumenti } from "./TabDocumenti";
import { TabTemplate } from "./TabTemplate";

const STILE_SCHEDA =
  "border-b-2 border-transparent px-3 py-2 text-sm data-[state=active]:border-primary data-[state=active]:font-semibold";

export function SchermataDocumentazione() {
  const { percorso, attoreId, projectName, userName } = storeProgetto(
    useShallow((s) => ({ percorso: s.percorso, attoreId: s.attoreId, projectName: s.projectName, userName: s.userName })),
  );
  const azienda = storeDocumentazione((s) => s.cartaIntestata.azienda);
  const contesto: ContestoDocumenti = useMemo(
    () => ({ progetto: percorso ? projectName : "", autore: userName === "—" ? "" : userName, azienda }),
    [percorso, projectName, userName, azienda],
  );
  return (
    <Tabs.Root defaultValue="documenti" className="flex h-full min-h-0 flex-col">
      <Tabs.List className="flex border-b px-2">
        <Tabs.Trigger value="documenti" className={STILE_SCHEDA}>
          Documents
        </Tabs.Trigger>
        <Tabs.Trigger value="template" className={STILE_SCHEDA}>
          Templates
        </Tabs.Trigger>
        <Tabs.Trigger value="carta" className={STILE_SCHEDA}>
          Letterhead
        </Tabs.Trigger>
      </Tabs.List>
      <Tabs.Content value="documenti" className="min-h-0 flex-1">
        {percorso ? (
          <TabDocumenti percorso={percorso} attoreId={attoreId} contesto={contesto} />
        ) : (
          <MessaggioSchermata messaggio="Open or create a project to write its documentation. Templates and letterhead are available without a project." />
        )}
      </Tabs.Content>
      <Tabs.Content value="template" className="min-h-0 flex-1">
        <TabTemplate contesto={contesto} />
      </Tabs.Content>
      <Tabs.Content value="carta" className="min-h-0 flex-1">
        <TabCarta contesto={contesto} />
      </Tabs.Content>
    </Tabs.Root>
  );
}
