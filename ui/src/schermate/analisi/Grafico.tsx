import { useEffect, useRef } from "react";
import * as echarts from "echarts/core";
import { BarChart, LineChart } from "echarts/charts";
import {
  GridComponent,
  LegendComponent,
  MarkAreaComponent,
  MarkLineComponent,
  TooltipComponent,
} from "echarts/components";
import { CanvasRenderer } from "echarts/renderers";
import type { EChartsOption } from "echarts";
import { misura } from "@/formati/tempi";
import { storeAspetto } from "@/stato/aspetto";
import { unisciClassi } from "@/componenti";
import { coloriGrafico, opzioneCurvaS, opzioneTrendIndici, type ColoriGrafico } from "./grafici";
import type { EvmPoint } from "./vistaMonitoraggio";

echarts.use([LineChart, BarChart, GridComponent, LegendComponent, TooltipComponent, MarkLineComponent, MarkAreaComponent, CanvasRenderer]);

export type OpzioneGrafico = EChartsOption | ((colori: ColoriGrafico) => EChartsOption);

function risolvi(option: OpzioneGrafico): EChartsOption {
  return typeof option === "function" ? option(coloriGrafico()) : option;
}

let preparati = false;

/**
 * The first chart a page draws costs ECharts' set-up (its code compiled, its first canvas): on the Dashboard two
 * hundred milliseconds between the series and the charts. A screen that waits for its series calls this once the
 * request is out, and the set-up is done then, on a chart of three points drawn out of view and thrown away.
 */
export function preparaGrafici(): void {
  if (preparati || typeof document === "undefined" || !document.body) return;
  preparati = true;
  const el = document.createElement("div");
  el.setAttribute("aria-hidden", "true");
  el.style.cssText = "position:fixed;left:-10000px;top:0;width:480px;height:256px;visibility:hidden;pointer-events:none";
  document.body.appendChild(el);
  try {
    const punti = [1, 2, 3].map(
      (n) => ({ data: `2025-01-0${n}`, etichetta: null, pv: n, ev: n, ac: n, evm: { cpi: 1, spi: 1 } }) as unknown as EvmPoint,
    );
    const colori = coloriGrafico();
    for (const opzione of [opzioneCurvaS(colori, punti, 3, 1), opzioneTrendIndici(colori, punti)]) {
      const g = echarts.init(el, null, { renderer: "canvas" });
      g.setOption(opzione, { notMerge: true });
      g.dispose();
    }
  } catch {
    // Only a head start: the real chart sets up whatever this could not.
  } finally {
    el.remove();
  }
}

/**
 * An ECharts chart. It is built again when the theme changes; the theme's colours are read one frame later,
 * because the frame puts the new theme on the page in an effect that runs after this one.
 */
export function Grafico({ option, className }: { option: OpzioneGrafico; className?: string }) {
  const contenitore = useRef<HTMLDivElement>(null);
  const grafico = useRef<echarts.ECharts | null>(null);
  const ultima = useRef(option);
  ultima.current = option;
  const tema = storeAspetto((s) => s.theme);

  useEffect(() => {
    const el = contenitore.current;
    if (!el) return;
    const fotogramma = requestAnimationFrame(() => {
      grafico.current = misura("chart built and drawn", () => {
        const g = echarts.init(el, null, { renderer: "canvas" });
        g.setOption(risolvi(ultima.current), { notMerge: true });
        return g;
      });
    });
    const ridimensiona = () => grafico.current?.resize();
    window.addEventListener("resize", ridimensiona);
    // A chart first drawn in a hidden tab has no size; the observer resizes it once the tab shows.
    const osservatore = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(ridimensiona);
    osservatore?.observe(el);
    return () => {
      cancelAnimationFrame(fotogramma);
      window.removeEventListener("resize", ridimensiona);
      osservatore?.disconnect();
      grafico.current?.dispose();
      grafico.current = null;
    };
  }, [tema]);

  useEffect(() => {
    grafico.current?.setOption(risolvi(option), { notMerge: true });
  }, [option]);

  return <div ref={contenitore} className={unisciClassi("w-full", className)} />;
}
