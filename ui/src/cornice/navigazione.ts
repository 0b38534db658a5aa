// The screens the application knows, and the five groups of the sidebar. Every screen is known by its id: in the
// sidebar, in the "Go to" commands ("vai.<id>"), in tabs, in the router and in a detached window's query.
import {
  Activity,
  CalendarDays,
  Calendar,
  ChartColumn,
  ClipboardCheck,
  Database,
  FilePen,
  FileStack,
  FileText,
  Gauge,
  GitCompare,
  Hammer,
  ListChecks,
  Network,
  RefreshCw,
  RotateCcwClock,
  ShieldCheck,
  SquareKanban,
  Table2,
  TriangleAlert,
  Users,
  Wallet,
  type LucideIcon,
} from "lucide-react";

export interface VoceNavigazione {
  id: string;
  label: string;
  icon: LucideIcon;
}

export interface GruppoNavigazione {
  id: string;
  label: string;
  items: VoceNavigazione[];
}

export const NAVIGAZIONE: readonly GruppoNavigazione[] = [
  {
    id: "lavoro",
    label: "Work",
    items: [
      { id: "avanzamento", label: "Progress", icon: ClipboardCheck },
      { id: "approvazioni", label: "Approvals", icon: ShieldCheck },
    ],
  },
  {
    id: "analisi",
    label: "Analysis",
    items: [
      { id: "dashboard", label: "Dashboard", icon: Gauge },
      { id: "wbs", label: "WBS", icon: Network },
      { id: "task-risorse", label: "Tasks and resources", icon: Table2 },
      { id: "gantt", label: "Gantt", icon: Calendar },
      { id: "forecast", label: "Forecast", icon: ChartColumn },
      { id: "kanban", label: "Kanban", icon: SquareKanban },
      { id: "buffer-riserve", label: "Buffer and reserves", icon: Database },
      { id: "monitoraggio", label: "EVM Monitoring", icon: Activity },
    ],
  },
  {
    id: "governo",
    label: "Governance",
    items: [
      { id: "baseline-cr", label: "Baseline and change requests", icon: GitCompare },
      { id: "governance-costi", label: "Cost governance", icon: Wallet },
      { id: "qualita-dati", label: "Data quality", icon: TriangleAlert },
      { id: "punch-list", label: "Punch List", icon: Hammer },
      { id: "open-point", label: "Open Points", icon: ListChecks },
      { id: "daily-report", label: "Daily Report", icon: CalendarDays },
      { id: "report", label: "Status Report", icon: FileText },
      { id: "master-report", label: "Master Report", icon: FileStack },
    ],
  },
  {
    id: "documentazione",
    label: "Documentation",
    items: [{ id: "documentazione", label: "Documents", icon: FilePen }],
  },
  {
    id: "coordinamento",
    label: "Coordination",
    items: [
      { id: "perimetri-utenti", label: "User scopes", icon: Users },
      { id: "cronologia-versioni", label: "Version history", icon: RotateCcwClock },
      { id: "sincronizzazione", label: "Synchronization", icon: RefreshCw },
    ],
  },
];

/** Screen id → its navigation item, for labels and icons. Home, calendars, guide and About are not in it. */
export const INDICE_NAVIGAZIONE: ReadonlyMap<string, VoceNavigazione> = new Map(
  NAVIGAZIONE.flatMap((g) => g.items.map((v) => [v.id, v] as const)),
);

export function etichettaSchermata(screenId: string): string | undefined {
  return INDICE_NAVIGAZIONE.get(screenId)?.label;
}
