import type { Client } from "../../common/api";

/**
 * The clients a search shows, in list order: the name matched without regard to case, the phone
 * exactly as typed (brackets, blanks and dashes count).
 */
export function filterClients(clients: readonly Client[], search: string): readonly Client[] {
  if (search === "") return clients;
  const lowered = search.toLowerCase();
  return clients.filter((c) => c.name.toLowerCase().includes(lowered) || c.phone.includes(search));
}

export interface NewClientValues {
  name: string;
  phone: string;
  birthday: string;
  notes: string;
}

export const EMPTY_NEW_CLIENT: NewClientValues = { name: "", phone: "", birthday: "", notes: "" };

/** The arguments of `create_client` for the form's values; optional fields left empty go as null. */
export function createClientArgs(values: NewClientValues) {
  return {
    name: values.name,
    phone: values.phone,
    birthday: values.birthday === "" ? null : values.birthday,
    notes: values.notes === "" ? null : values.notes,
  };
}

// The card grid's geometry: every card has the same height, so the rows near the viewport can be
// drawn alone while the grid keeps its order and its full scroll height.
export const CARD_HEIGHT = 168;
export const GRID_GAP = 16;
/** Lists up to this long are drawn whole. */
export const WINDOWING_FROM = 150;
const OVERSCAN_ROWS = 3;

/** One column, two from the small breakpoint, three from the medium one. */
export function gridColumns(windowWidth: number): number {
  if (windowWidth >= 768) return 3;
  if (windowWidth >= 640) return 2;
  return 1;
}

export interface RowWindow {
  firstRow: number;
  /** One past the last row drawn. */
  endRow: number;
  totalRows: number;
  /** Height of the whole grid, as if every card were drawn. */
  totalHeight: number;
}

/** The rows of the grid to draw for a scroll position; `gridTop` is the grid's offset in the scroller. */
export function rowWindow(count: number, columns: number, scrollTop: number, viewportHeight: number, gridTop: number): RowWindow {
  const totalRows = Math.ceil(count / columns);
  const totalHeight = totalRows === 0 ? 0 : totalRows * CARD_HEIGHT + (totalRows - 1) * GRID_GAP;
  const pitch = CARD_HEIGHT + GRID_GAP;
  const top = scrollTop - gridTop;
  const firstRow = Math.max(0, Math.floor(top / pitch) - OVERSCAN_ROWS);
  const endRow = Math.min(totalRows, Math.ceil((top + viewportHeight) / pitch) + OVERSCAN_ROWS);
  return { firstRow: Math.min(firstRow, totalRows), endRow: Math.max(endRow, 0), totalRows, totalHeight };
}
