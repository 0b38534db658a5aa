import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** Joins class lists; where two classes set the same property the later wins, so a screen's className overrides. */
export function unisciClassi(...classi: ClassValue[]): string {
  return twMerge(clsx(classi));
}
