import { Component, type ErrorInfo, type ReactNode } from "react";
import { TriangleAlert } from "lucide-react";
import { Button } from "@/componenti/Button";
import { unisciClassi } from "@/componenti/classi";

interface Props {
  children: ReactNode;
  /** "contenuto" confines a failure to one tab; anything else stands for the whole window. */
  variante?: string;
  azioneExtra?: { etichetta: string; onClick: () => void };
}

/** Catches a screen that throws while rendering, so the frame, the other tabs and the open project keep working. */
export class ConfineErrori extends Component<Props, { errore: unknown }> {
  state: { errore: unknown } = { errore: null };

  static getDerivedStateFromError(errore: unknown) {
    return { errore: errore ?? new Error("Errore sconosciuto") };
  }

  componentDidCatch(errore: unknown, info: ErrorInfo) {
    console.error("Errore di rendering non gestito:", errore, info.componentStack);
  }

  render() {
    const { errore } = this.state;
    if (!errore) return this.props.children;
    const contenuto = this.props.variante === "contenuto";
    const dettagli = errore instanceof Error ? (errore.stack ?? errore.message) : String(errore);
    return (
      <div
        role="alert"
        className={unisciClassi(
          "flex flex-col items-center justify-center gap-4 bg-background p-8 text-center",
          contenuto ? "h-full w-full" : "h-screen w-screen",
        )}
      >
        <TriangleAlert className="size-8 text-semaforo-rosso" aria-hidden="true" />
        <h1 className="text-sm font-semibold">Something went wrong in the interface.</h1>
        <p className="max-w-md text-xs text-muted-foreground">
          {"The project file on disk hasn't been touched"}
          {contenuto ? " — only this tab needs a fresh start." : " — only this window needs a fresh start."}{" "}
          {"Reload, then reopen the project if it doesn't come back on its own."}
        </p>
        <div className="flex gap-2">
          <Button type="button" onClick={() => window.location.reload()}>
            Reload
          </Button>
          {this.props.azioneExtra && (
            <Button type="button" variant="outline" onClick={this.props.azioneExtra.onClick}>
              {this.props.azioneExtra.etichetta}
            </Button>
          )}
        </div>
        <details className="w-full max-w-2xl text-left text-xs">
          <summary className="cursor-default text-center text-muted-foreground">Error details</summary>
          <pre className="mt-2 max-h-64 overflow-auto rounded-md bg-muted p-3 whitespace-pre-wrap break-words">{dettagli}</pre>
        </details>
      </div>
    );
  }
}
