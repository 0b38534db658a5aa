import { useEffect, useState } from "react";
import { comandoGrezzo, nellaShell } from "./ponte/shell";

// The application's frame comes with the screens; until then the window shows who it is and that the core answers.
export default function App() {
  const [versione, setVersione] = useState<string | null>(null);
  useEffect(() => {
    if (!nellaShell()) return;
    comandoGrezzo<string>("versione_app").then(setVersione, () => setVersione(null));
  }, []);
  return (
    <main className="flex h-full flex-col items-center justify-center gap-4 bg-slate-50 font-sans text-slate-800">
      <img src="/branding/logo-orizzontale.png" alt="Orvana" className="w-80" />
      <p id="versione" className="text-sm text-slate-500">
        {versione ? `Version ${versione}` : "Earned Value Management"}
      </p>
    </main>
  );
}
