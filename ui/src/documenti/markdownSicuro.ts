// Markdown to HTML that is safe to put into any page: documents, previews and reports. Two layers: the markdown
// library never interprets raw HTML (it is turned into literal text) and empties addresses of untrusted schemes;
// then the produced HTML is cleaned by a whitelist of elements and attributes, so that even a fault in the first
// layer cannot bring a script, an event attribute or a javascript: address into the web view, which can call the
// core's file commands.
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";
import type { Root, RootContent } from "mdast";

const CONSENTITI = new Set([
  "b", "strong", "i", "em", "u", "s", "strike", "del", "ul", "ol", "li", "br", "p", "a",
  "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "code", "pre", "div", "span", "hr",
  "table", "thead", "tbody", "tfoot", "tr", "th", "td", "img",
]);
const RIMOSSI_CON_CONTENUTO = new Set(["script", "style", "iframe", "object", "embed", "noscript"]);
const ATTRIBUTI: Record<string, readonly string[]> = { a: ["href"], img: ["src", "alt"] };

/** Raw HTML nodes of the markdown become text nodes with the same characters: shown, never interpreted. */
function htmlComeTesto() {
  return (albero: Root) => {
    const visita = (nodi: RootContent[]) => {
      for (let i = 0; i < nodi.length; i++) {
        const n = nodi[i];
        if (n.type === "html") {
          nodi[i] = n.position ? { type: "text", value: n.value, position: n.position } : { type: "text", value: n.value };
        } else if ("children" in n) {
          visita(n.children as RootContent[]);
        }
      }
    };
    visita(albero.children);
  };
}

const PLUGIN = [remarkGfm, htmlComeTesto];

// An address the library emptied is dropped as well: an empty link would reload the page it is shown in.
function indirizzoJavascript(v: string): boolean {
  return /^javascript:/i.test(v.replace(/[\t\n\r]/g, "").trim());
}

function pulisciNodo(nodo: Node, doc: Document): void {
  for (const figlio of Array.from(nodo.childNodes)) {
    if (figlio.nodeType === 3) continue; // text
    if (figlio.nodeType !== 1) {
      figlio.parentNode?.removeChild(figlio);
      continue;
    }
    const el = figlio as Element;
    const nome = el.tagName.toLowerCase();
    if (RIMOSSI_CON_CONTENUTO.has(nome)) {
      el.remove();
      continue;
    }
    pulisciNodo(el, doc);
    if (!CONSENTITI.has(nome)) {
      const frammento = doc.createDocumentFragment();
      while (el.firstChild) frammento.appendChild(el.firstChild);
      el.replaceWith(frammento);
      continue;
    }
    const tenuti = ATTRIBUTI[nome] ?? [];
    for (const attr of Array.from(el.attributes)) {
      if (!tenuti.includes(attr.name) || ((attr.name === "href" || attr.name === "src") && (attr.value.trim() === "" || indirizzoJavascript(attr.value)))) {
        el.removeAttribute(attr.name);
      }
    }
    if (nome === "a" && el.hasAttribute("href")) {
      el.setAttribute("target", "_blank");
      el.setAttribute("rel", "noopener noreferrer");
    }
  }
}

/** Cleans an HTML fragment by the whitelist. Exported for the tests, which feed it hostile HTML directly. */
export function pulisciHtml(html: string): string {
  const doc = new DOMParser().parseFromString("<!DOCTYPE html><html><body></body></html>", "text/html");
  const contenitore = doc.createElement("div");
  // Parsed in an inert document: nothing in it loads or runs while it is cleaned.
  contenitore.innerHTML = html;
  pulisciNodo(contenitore, doc);
  return contenitore.innerHTML;
}

export function markdownSicuro(testo: string): string {
  const html = renderToStaticMarkup(createElement(Markdown, { remarkPlugins: PLUGIN }, testo));
  return pulisciHtml(html);
}
