// A frame that shows a whole HTML document built by the application. The frame is sandboxed without
// "allow-scripts": no script and no event attribute in it can run, whatever the document holds. The shell lets the
// view navigate only to the application's pages and about:blank, so the document is written into a blank frame
// instead of being handed over as srcdoc; "allow-same-origin" is what lets this page write it (and print it).
import { forwardRef, useEffect, useImperativeHandle, useRef } from "react";

export const FrameHtml = forwardRef<HTMLIFrameElement, { titolo: string; html: string; className?: string }>(function FrameHtml(
  { titolo, html, className },
  ref,
) {
  const interno = useRef<HTMLIFrameElement>(null);
  useImperativeHandle(ref, () => interno.current as HTMLIFrameElement);
  useEffect(() => {
    const doc = interno.current?.contentDocument;
    if (!doc) return;
    doc.open();
    doc.write(html);
    doc.close();
  }, [html]);
  return <iframe ref={interno} title={titolo} sandbox="allow-same-origin allow-modals" src="about:blank" className={className} />;
});
