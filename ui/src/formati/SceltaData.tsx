import { useState } from "react";
import { Popover } from "radix-ui";
import { CalendarDays } from "lucide-react";
import { unisciClassi } from "@/componenti/classi";
import { CalendarioMese } from "./CalendarioMese";

/**
 * The calendar button beside a date field. Both the button and its pop-up carry data-calendario, so a field that
 * commits on blur can tell (versoCalendario) that the focus went to the calendar and wait for its choice.
 */
export function SceltaData({
  valore,
  onScegli,
  className,
  etichetta = "Choose a date",
}: {
  valore?: string | null;
  onScegli: (data: string) => void;
  className?: string;
  etichetta?: string;
}) {
  const [aperto, setAperto] = useState(false);
  return (
    <Popover.Root open={aperto} onOpenChange={setAperto}>
      <Popover.Trigger asChild>
        <button
          type="button"
          data-calendario=""
          aria-label={etichetta}
          title={etichetta}
          // Keeps the focus in the field beside the button.
          onMouseDown={(e) => e.preventDefault()}
          className={unisciClassi(
            "inline-flex size-6 shrink-0 items-center justify-center rounded-sm text-muted-foreground outline-none hover:bg-accent hover:text-accent-foreground focus-visible:ring-2 focus-visible:ring-ring",
            className,
          )}
        >
          <CalendarDays className="size-4" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          data-calendario=""
          align="end"
          side="bottom"
          sideOffset={4}
          onOpenAutoFocus={(e) => e.preventDefault()}
          className="z-[60] rounded-lg border border-border-strong bg-popover text-popover-foreground shadow-lg"
        >
          {aperto && (
            <CalendarioMese
              valore={valore}
              onScegli={(d) => {
                setAperto(false);
                onScegli(d);
              }}
            />
          )}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
