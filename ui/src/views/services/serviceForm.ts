// The services form's own rules: its starting values, the checks the page makes before it sends,
// and how a service reads on its card.

import type { Service } from "../../common/api";

export type { Service };

/** The form's four texts, as the fields hold them. */
export interface ServiceForm {
  name: string;
  price: string;
  commission: string;
  duration: string;
}

export const EMPTY_SERVICE_FORM: ServiceForm = Object.freeze({ name: "", price: "", commission: "50", duration: "30" });

/** The values sent to the service commands once the form passes its checks. */
export interface ServiceValues {
  price: number;
  commissionRate: number;
  duration: number;
}

export type ServiceCheck = { ok: true; values: ServiceValues } | { ok: false; message: string };

/**
 * The form's checks, in order; the first that fails gives its text. Numbers are read from the start
 * of their texts (a decimal for price and rate, a whole number for the duration).
 */
export function checkServiceForm(form: ServiceForm): ServiceCheck {
  if (form.name.trim() === "" || form.price === "" || form.commission === "" || form.duration === "") {
    return { ok: false, message: "Nome, preço, comissão e duração são obrigatórios." };
  }
  const price = parseFloat(form.price);
  if (Number.isNaN(price) || price < 0) {
    return { ok: false, message: "O preço deve ser um valor numérico válido maior ou igual a zero." };
  }
  const commissionRate = parseFloat(form.commission);
  if (Number.isNaN(commissionRate) || commissionRate < 0 || commissionRate > 100) {
    return { ok: false, message: "A comissão padrão deve ser entre 0% e 100%." };
  }
  const duration = parseInt(form.duration, 10);
  if (Number.isNaN(duration) || duration < 15) {
    return { ok: false, message: "A duração deve ser de pelo menos 15 minutos." };
  }
  if (duration % 15 !== 0) {
    return { ok: false, message: "A duração deve ser múltipla de 15 minutos (ex: 15, 30, 45, 60...)." };
  }
  return { ok: true, values: { price, commissionRate, duration } };
}

/** The form filled from a service, its numbers written plainly (50, not 50.00). */
export function formFromService(service: Service): ServiceForm {
  return {
    name: service.name,
    price: String(service.price),
    commission: String(service.commission_rate),
    duration: String(service.duration),
  };
}

/** A rate as it was typed, with its sign: 12.5%. */
export function formatRate(rate: number): string {
  return `${rate}%`;
}
