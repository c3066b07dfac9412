import type { ActionInfo } from "../../bridge/types";

/** The bar's form of an action offered by the service. */
export interface ActionItem {
  id: string;
  label: string;
  icon: string;
}

// The list last shown, in the user's order, for as long as the page lives.
// Reopening the panel shows it at once; nothing of it reaches the disk.
let cache: ActionItem[] = [];

export function cachedActions(): ActionItem[] {
  return cache;
}

export function cacheActions(list: ActionItem[]): void {
  cache = list;
}

export function toActionItems(infos: readonly ActionInfo[]): ActionItem[] {
  return infos.map((info) => ({ id: info.key, label: info.label, icon: info.icon }));
}

/**
 * Orders items by their place in the user's earlier order. Items the order
 * does not know go after all known ones, in the service's order.
 */
export function sortBySnapshot(items: readonly ActionItem[], snapshot: readonly string[]): ActionItem[] {
  if (snapshot.length === 0) return [...items];
  const rank = new Map(snapshot.map((id, index) => [id, index]));
  const key = (item: ActionItem) => rank.get(item.id) ?? snapshot.length;
  // Array.prototype.sort is stable, which keeps the service's order among the unknown.
  return [...items].sort((a, b) => key(a) - key(b));
}
