import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import type { Client } from "../../common/api";
import { Select } from "../../common/Field";
import { clientOptionText, matchingClients, searchKeys } from "./clientSearch";

const FIRST_CHOICE = "Selecione o Cliente";

/**
 * The booking form's client options and search keys, made on first use and then kept for as long
 * as the client list stays the same: a shop with thousands of clients would otherwise build every
 * option again at each opening of the form.
 */
export class ClientOptions {
  private keyList: string[] | null = null;
  private optionList: HTMLOptionElement[] | null = null;

  constructor(readonly clients: readonly Client[]) {}

  /** Each client's search key, in list order. */
  get keys(): string[] {
    this.keyList ??= searchKeys(this.clients);
    return this.keyList;
  }

  /** The first choice, then one option per client in list order. */
  get options(): HTMLOptionElement[] {
    this.optionList ??= [option("", FIRST_CHOICE), ...this.clients.map((client) => option(client.id, clientOptionText(client)))];
    return this.optionList;
  }
}

function option(value: string, text: string): HTMLOptionElement {
  const element = document.createElement("option");
  element.value = value;
  element.textContent = text;
  return element;
}

/** The client options of the agenda's current client list. */
export function useClientOptions(clients: readonly Client[]): ClientOptions {
  return useMemo(() => new ClientOptions(clients), [clients]);
}

interface ClientSelectProps {
  id: string;
  options: ClientOptions;
  search: string;
  value: string;
  onChange: (clientId: string) => void;
}

/** What the select holds now: which client list, and which of its clients. */
interface Listed {
  options: ClientOptions;
  shown: readonly number[];
}

/**
 * "Cliente *": the first choice and the clients the search shows. The web view styles every option
 * of a select each time its list changes (about 10 µs an option, so 10,000 clients cost a frame of
 * 100 ms or more, and so does any change of the select's own look), so until the user reaches
 * the select it holds only the first choice and the chosen client: the form opens and the search
 * takes keys without that cost. Taking the focus (a click, Tab, its label) fills in the matches
 * before its list opens; leaving for another field or changing the search empties it again.
 */
export default function ClientSelect({ id, options, search, value, onChange }: ClientSelectProps) {
  const select = useRef<HTMLSelectElement>(null);
  const listed = useRef<Listed | null>(null);
  const [reachedFor, setReachedFor] = useState<{ options: ClientOptions; search: string } | null>(null);
  const reached = reachedFor !== null && reachedFor.options === options && reachedFor.search === search;
  const chosen = useMemo(() => options.clients.findIndex((client) => client.id === value), [options, value]);
  const shown = useMemo(() => {
    if (reached) return matchingClients(options.keys, search, chosen);
    return chosen === -1 ? [] : [chosen];
  }, [reached, options, search, chosen]);

  useLayoutEffect(() => {
    const element = select.current;
    if (!element) return;
    const now = listed.current;
    if (now === null || now.options !== options || !sameList(now.shown, shown)) {
      fill(element, options.options, shown);
      listed.current = { options, shown };
    }
    element.value = value;
  }, [options, shown, value]);

  return (
    <Select
      ref={select}
      density="compact"
      spinButtons={false}
      id={id}
      required
      // Synchronously: the web view opens the list right after the focus event.
      onFocus={() => flushSync(() => setReachedFor({ options, search }))}
      // Left for another field, it goes back to the short list before its look changes (its look
      // changing restyles every option too). Focus that leaves the page, as when the list's own
      // menu opens, keeps the list.
      onBlur={(event) => {
        if (event.relatedTarget !== null) flushSync(() => setReachedFor(null));
      }}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

/**
 * Puts the first choice and the shown clients' kept options into the select. A required select
 * checks its whole list again for each option that comes or goes (10,000 clients took a second),
 * so the list changes while it is not required, all at once.
 */
function fill(select: HTMLSelectElement, all: readonly HTMLOptionElement[], shown: readonly number[]) {
  // The first choice is always in the select that holds the options: a form closed before keeps
  // them in its select, which is no longer used.
  const previous = all[0].parentElement;
  if (previous instanceof HTMLSelectElement && previous !== select) {
    previous.required = false;
    previous.replaceChildren();
  }
  const fragment = document.createDocumentFragment();
  fragment.append(all[0]);
  for (const index of shown) fragment.append(all[index + 1]);
  select.required = false;
  select.replaceChildren(fragment);
  select.required = true;
}

function sameList(a: readonly number[], b: readonly number[]): boolean {
  return a.length === b.length && a.every((value, i) => value === b[i]);
}
