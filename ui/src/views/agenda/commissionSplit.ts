// The money of a finished appointment: what the professional earns on the services done, and the
// per-service detail stored with the visit. Every cash and report figure is built on these numbers,
// so they are kept as plain doubles in exactly the order of operations below.
import type { Service } from "../../common/api";
import { overrideRate, readCommissionOverrides, type CommissionOverrides } from "../../common/commissionOverrides";

export interface CommissionSplit {
  total: number;
  commission: number;
}

/** Services are chosen by name: the first catalogue entry with exactly that name. */
function findService(catalogue: readonly Service[], name: string): Service | undefined {
  return catalogue.find((service) => service.name === name);
}

function readOverridesOrNone(text: string | null | undefined, report: (error: unknown) => void): CommissionOverrides {
  const reading = readCommissionOverrides(text);
  if (reading.ok) return reading.overrides;
  report(reading.error);
  return new Map();
}

function rateFor(service: Service, overrides: CommissionOverrides): number {
  return overrideRate(overrides, service.id) ?? service.commission_rate;
}

/**
 * The visit's total and the professional's commission. Without a typed total the total is the gross
 * of the services. A typed total scales the commission by total / gross, so a discount or a surcharge
 * reaches the professional in proportion; a total or gross of 0 leaves it unscaled.
 */
export function computeCommissionSplit(
  selectedNames: readonly string[],
  catalogue: readonly Service[],
  overridesText: string | null | undefined,
  typedTotal: number | null,
): CommissionSplit {
  const overrides = readOverridesOrNone(overridesText, (error) =>
    console.error("Error parsing service_commissions JSON", error),
  );
  let gross = 0;
  let commission = 0;
  for (const name of selectedNames) {
    const service = findService(catalogue, name);
    if (!service) continue;
    gross += service.price;
    commission += service.price * (rateFor(service, overrides) / 100);
  }
  const total = typedTotal ?? gross;
  const scaled = gross > 0 && total > 0 ? commission * (total / gross) : commission;
  return { total, commission: scaled };
}

/**
 * The per-service detail stored with the visit: one object per selected name, keys in a fixed order,
 * unscaled. A name no longer in the catalogue keeps its place with id "", price 0 and rate 50.
 */
export function buildServiceDetailList(
  selectedNames: readonly string[],
  catalogue: readonly Service[],
  overridesText: string | null | undefined,
): string {
  const overrides = readOverridesOrNone(overridesText, (error) => console.error(error));
  const details = selectedNames.map((name) => {
    const service = findService(catalogue, name);
    const price = service ? service.price : 0;
    const rate = service ? rateFor(service, overrides) : 50;
    return {
      id: service ? service.id : "",
      name,
      price,
      commission_rate: rate,
      commission_paid: price * (rate / 100),
    };
  });
  // JSON.stringify writes numbers in their shortest round-trip form and keeps the key order above.
  return JSON.stringify(details);
}
