import type { AnchorHTMLAttributes } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { apriLink } from "@/ponte/shell";
import { apribileFuori } from "./marcatori";

const PLUGIN = [remarkGfm];

/**
 * Links never navigate the application's own page: web, e-mail and telephone addresses go to the system's handler,
 * "#…" jumps to an element of the page, anything else does nothing. The library has already emptied the addresses
 * of schemes it does not trust.
 */
export function Collegamento({ href, children, ...resto }: AnchorHTMLAttributes<HTMLAnchorElement> & { node?: unknown }) {
  delete resto.node;
  return (
    <a
      {...resto}
      href={href}
      onClick={(e) => {
        e.preventDefault();
        if (!href) return;
        if (href.startsWith("#")) {
          document.getElementById(decodeURIComponent(href.slice(1)))?.scrollIntoView({ block: "start" });
        } else if (apribileFuori(href)) {
          apriLink(href).catch(() => {
            /* outside the desktop shell there is nothing to open it with */
          });
        }
      }}
    >
      {children}
    </a>
  );
}

/**
 * Markdown with GitHub's extensions and the library's defaults: raw HTML in the text stays literal text and link
 * targets of untrusted schemes are emptied. Nothing here passes user text to the page as HTML.
 */
export function CorpoMarkdown({ testo, components }: { testo: string; components?: Components }) {
  return (
    <Markdown remarkPlugins={PLUGIN} components={{ a: Collegamento, ...components }}>
      {testo}
    </Markdown>
  );
}
