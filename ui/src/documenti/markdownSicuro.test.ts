import { describe, expect, test } from "vitest";
import { markdownSicuro, pulisciHtml } from "./markdownSicuro";

describe("markdownSicuro", () => {
  test.each([
    { nome: "script element in markdown", md: "<script>alert(1)</script>", contiene: "&lt;script&gt;alert(1)&lt;/script&gt;", manca: "<script" },
    { nome: "event attribute in raw html", md: '<img src="x" onerror="alert(1)">', contiene: "&lt;img", manca: "<img" },
    { nome: "inline raw html", md: 'a <b onclick="x()">b</b>', contiene: "&lt;b onclick", manca: "<b " },
    { nome: "javascript link", md: "[x](javascript:alert(1))", contiene: "<a>x</a>", manca: "javascript" },
    { nome: "javascript link with tab is no link", md: "[x](java\tscript:alert(1))", contiene: "<p>[x](java", manca: "<a" },
    { nome: "data image", md: "![l](data:image/png;base64,AAAA)", contiene: '<img alt="l"', manca: "data:" },
    { nome: "http image kept", md: "![l](https://e.com/a.png)", contiene: 'src="https://e.com/a.png"', manca: "onerror" },
    { nome: "link gets target and rel", md: "[x](https://e.com)", contiene: 'href="https://e.com" target="_blank" rel="noopener noreferrer"', manca: "javascript" },
    { nome: "mailto kept", md: "[m](mailto:a@b.it)", contiene: 'href="mailto:a@b.it"', manca: "<script" },
    { nome: "vbscript emptied", md: "[x](vbscript:msgbox)", contiene: "<a>x</a>", manca: "vbscript" },
    { nome: "comment shown as text", md: "<!-- pagebreak -->", contiene: "&lt;!-- pagebreak --&gt;", manca: "<!--" },
    { nome: "gfm table", md: "| a | b |\n|---|--:|\n| 1 | 2 |", contiene: "<table><thead><tr><th>a</th>", manca: "style=" },
    { nome: "task list check box", md: "- [x] done", contiene: "<li>", manca: "<input" },
    { nome: "strikethrough", md: "~~old~~", contiene: "<del>old</del>", manca: "<script" },
  ])("$nome", ({ md, contiene, manca }) => {
    const html = markdownSicuro(md);
    expect(html).toContain(contiene);
    expect(html).not.toContain(manca);
  });
});

describe("pulisciHtml (the whitelist behind the renderer)", () => {
  test.each([
    { nome: "script removed with content", html: "<p>a<script>evil()</script>b</p>", atteso: "<p>ab</p>" },
    { nome: "style removed with content", html: "<style>p{}</style><p>x</p>", atteso: "<p>x</p>" },
    { nome: "iframe removed", html: '<iframe src="javascript:x"></iframe>ok', atteso: "ok" },
    { nome: "unknown element unwrapped", html: "<section><p>x</p></section>", atteso: "<p>x</p>" },
    { nome: "svg onload unwrapped and dropped", html: "<svg onload=\"x()\"><p>t</p></svg>", atteso: "<p>t</p>" },
    { nome: "event attribute removed", html: '<p onclick="x()" class="c">t</p>', atteso: "<p>t</p>" },
    { nome: "javascript href removed", html: '<a href=" JavaScript:x()">t</a>', atteso: "<a>t</a>" },
    { nome: "javascript src removed", html: '<img src="javascript:x" alt="a">', atteso: '<img alt="a">' },
    { nome: "comment removed", html: "<p>a<!-- c -->b</p>", atteso: "<p>ab</p>" },
    { nome: "form and input unwrapped", html: "<form><input value=1>t</form>", atteso: "t" },
  ])("$nome", ({ html, atteso }) => {
    expect(pulisciHtml(html)).toBe(atteso);
  });
});
