// A visit stores the names of the services done as one JSON text; the profile shows them as chips
// and the agenda carries them into the finished visit.

/**
 * The service names of a visit's `services` text (a JSON array; empty text is none). A text that is
 * not such an array shows no chips instead of breaking the whole profile.
 */
export function serviceNames(services: string): string[] {
  if (services === "") return [];
  try {
    const parsed: unknown = JSON.parse(services);
    return Array.isArray(parsed) ? parsed.map(String) : [];
  } catch {
    return [];
  }
}
