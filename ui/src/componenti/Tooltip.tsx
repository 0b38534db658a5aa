import { forwardRef, useState, type ComponentPropsWithoutRef, type ReactNode } from "react";
import { Tooltip } from "radix-ui";
import { unisciClassi } from "./classi";

export const TooltipProvider = Tooltip.Provider;
export const TooltipRoot = Tooltip.Root;
export const TooltipTrigger = Tooltip.Trigger;

/** The body of a tooltip; the window frame provides the 300 ms delay around everything it shows. */
export const TooltipContent = forwardRef<HTMLDivElement, ComponentPropsWithoutRef<typeof Tooltip.Content>>(
  function TooltipContent({ className, sideOffset = 6, ...resto }, ref) {
    return (
      <Tooltip.Portal>
        <Tooltip.Content
          ref={ref}
          sideOffset={sideOffset}
          className={unisciClassi(
            "z-50 max-w-80 rounded-md border bg-popover px-2.5 py-1.5 text-xs text-popover-foreground shadow-md",
            className,
          )}
          {...resto}
        />
      </Tooltip.Portal>
    );
  },
);

/** Shorthand for the usual case: one element with a text tip. */
export function ConSuggerimento({
  testo,
  lato,
  children,
}: {
  testo: ReactNode;
  lato?: "top" | "right" | "bottom" | "left";
  children: ReactNode;
}) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>{children}</Tooltip.Trigger>
      <TooltipContent side={lato}>{testo}</TooltipContent>
    </Tooltip.Root>
  );
}

/**
 * The same tip, mounted only once the pointer or the focus first reaches the element: a grid row drawn and dropped
 * at every scroll step would otherwise set up a tooltip per cell it never shows. Reached by the focus, the tip opens
 * at once, since the focus that would have opened it has already happened.
 */
export function ConSuggerimentoPigro({
  testo,
  lato,
  children,
}: {
  testo: ReactNode;
  lato?: "top" | "right" | "bottom" | "left";
  children: ReactNode;
}) {
  const [montato, setMontato] = useState<"no" | "puntatore" | "focus">("no");
  if (montato !== "no") {
    return (
      <Tooltip.Root defaultOpen={montato === "focus"}>
        <Tooltip.Trigger asChild>{children}</Tooltip.Trigger>
        <TooltipContent side={lato}>{testo}</TooltipContent>
      </Tooltip.Root>
    );
  }
  return (
    <span className="contents" onPointerEnter={() => setMontato("puntatore")} onFocus={() => setMontato("focus")}>
      {children}
    </span>
  );
}
