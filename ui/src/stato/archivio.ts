import { createJSONStorage, type PersistStorage } from "zustand/middleware";

/**
 * Local storage for the persisted stores. Reaching local storage at all may throw (then the stores stay in memory
 * and warn at each change); a write that fails later, e.g. over the quota, is reported on the console instead of
 * breaking the action that changed the store.
 */
export function archivioLocale<S>(): PersistStorage<S> | undefined {
  return createJSONStorage<S>(() => {
    const ls = window.localStorage;
    return {
      getItem: (nome: string) => ls.getItem(nome),
      setItem: (nome: string, valore: string) => {
        try {
          ls.setItem(nome, valore);
        } catch (e) {
          console.warn(`Impossibile salvare ${nome} nella memoria locale:`, e);
        }
      },
      removeItem: (nome: string) => ls.removeItem(nome),
    };
  });
}
