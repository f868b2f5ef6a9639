// The page's views, in the sidebar's order. The host's records live with its commands in ./api.

export const VIEW_KEYS = ["dashboard", "agenda", "clients", "cash", "team", "services", "settings"] as const;
export type ViewKey = (typeof VIEW_KEYS)[number];
