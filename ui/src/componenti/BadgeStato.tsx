import { CircleCheck, CircleDashed, CircleX, GitMerge, TriangleAlert, type LucideIcon } from "lucide-react";
import { unisciClassi } from "./classi";

export type StatoBadge = "verde" | "giallo" | "rosso" | "provvisorio" | "conflitto" | "neutro";

const ASPETTO: Record<StatoBadge, { classi: string; icona: LucideIcon }> = {
  verde: {
    classi: "text-semaforo-verde border-semaforo-verde/30 bg-semaforo-verde/15",
    icona: CircleCheck,
  },
  giallo: {
    classi: "text-semaforo-giallo border-semaforo-giallo/30 bg-semaforo-giallo/15",
    icona: TriangleAlert,
  },
  rosso: {
    classi: "text-semaforo-rosso border-semaforo-rosso/30 bg-semaforo-rosso/15",
    icona: CircleX,
  },
  provvisorio: {
    classi: "text-cell-provvisorio-border border-cell-provvisorio-border bg-cell-provvisorio",
    icona: CircleDashed,
  },
  conflitto: {
    classi: "text-cell-conflitto-border border-cell-conflitto-border bg-cell-conflitto",
    icona: GitMerge,
  },
  neutro: { classi: "text-muted-foreground border-border bg-muted", icona: CircleDashed },
};

/** A small pill with an icon and a label, coloured by state. */
export function BadgeStato({ stato, label, className }: { stato: StatoBadge; label: string; className?: string }) {
  const { classi, icona: Icona } = ASPETTO[stato] ?? ASPETTO.neutro;
  return (
    <span
      className={unisciClassi(
        "inline-flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs font-medium whitespace-nowrap",
        classi,
        className,
      )}
    >
      <Icona aria-hidden="true" className="size-3.5 shrink-0" />
      {label}
    </span>
  );
}
