import { Children, isValidElement, useMemo, type ReactNode } from "react";
import type { Components } from "react-markdown";
import { CorpoMarkdown } from "@/markdown";
import { ancoraTitolo, MANUALE } from "./manuale";

function testoDi(nodo: ReactNode): string {
  return Children.toArray(nodo)
    .map((n) => (typeof n === "string" || typeof n === "number" ? String(n) : isValidElement<{ children?: ReactNode }>(n) ? testoDi(n.props.children) : ""))
    .join("");
}

// Headings carry the anchors that the table of contents and the cross-references point at. The body style has no
// fourth level of its own, so the manual's h4 gets a small semibold one here.
function conAncora(Tag: "h2" | "h3" | "h4", className?: string) {
  return function Titolo({ children }: { children?: ReactNode }) {
    return (
      <Tag id={ancoraTitolo(testoDi(children))} className={className}>
        {children}
      </Tag>
    );
  };
}

const TITOLI_CON_ANCORA: Components = {
  h2: conAncora("h2"),
  h3: conAncora("h3"),
  h4: conAncora("h4", "mb-1 mt-5 text-sm font-semibold"),
};

/** The user manual. It loads nothing: the text is part of the application. */
export function SchermataGuida() {
  // Rendered once per mount: the text never changes, and each activation of the tab mounts the screen anew.
  const corpo = useMemo(() => <CorpoMarkdown testo={MANUALE} components={TITOLI_CON_ANCORA} />, []);
  return (
    <div className="h-full overflow-y-auto">
      <article className="markdown-corpo mx-auto max-w-3xl px-6 py-8">
        <img src="/branding/logo-orizzontale.png" alt="Brenvik" className="mb-6 h-10 w-auto" />
        {corpo}
      </article>
    </div>
  );
}
