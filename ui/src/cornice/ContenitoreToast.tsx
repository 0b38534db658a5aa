import { X } from "lucide-react";
import { storeToast } from "@/stato/toast";

/** The window's notices, bottom right, oldest on top. */
export function ContenitoreToast() {
  const toasts = storeToast((s) => s.toasts);
  const dismiss = storeToast((s) => s.dismiss);
  return (
    <div className="pointer-events-none fixed right-4 bottom-4 z-[200] flex w-80 flex-col gap-2">
      {toasts.map((t) => (
        <div
          key={t.id}
          role="status"
          className="pointer-events-auto flex items-start gap-2 rounded-lg border border-border-strong bg-card p-3 text-card-foreground shadow-lg"
        >
          <div className="min-w-0 flex-1">
            <div className="text-sm font-medium break-words">{t.title}</div>
            {t.description !== undefined && (
              <div className="mt-0.5 text-xs break-words text-muted-foreground">{t.description}</div>
            )}
          </div>
          <button
            type="button"
            aria-label="Dismiss notification"
            onClick={() => dismiss(t.id)}
            className="-m-1 inline-flex size-6 shrink-0 items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-accent hover:text-accent-foreground focus-visible:ring-2 focus-visible:ring-ring"
          >
            <X className="size-4" />
          </button>
        </div>
      ))}
    </div>
  );
}
