// Finishing an appointment: the form set from the appointment, and the one call that records the
// visit and completes the appointment together.
import { acceptedAmount } from "../../common/money";
import { type Appointment, type PaymentMethod, type Service, type User } from "../../common/api";
import { buildServiceDetailList, computeCommissionSplit } from "./commissionSplit";

export const PAYMENT_METHODS: { value: PaymentMethod; label: string }[] = [
  { value: "pix", label: "PIX" },
  { value: "cash", label: "Dinheiro" },
  { value: "credit", label: "C. Crédito" },
  { value: "debit", label: "C. Débito" },
];

export interface FinishForm {
  appointment: Appointment | null;
  userId: string;
  services: string[];
  total: number;
  /** The total field's text as typed, so a half-typed number is not rewritten under the cursor. */
  totalText: string;
  paymentMethod: PaymentMethod;
  notes: string;
  tip: number;
  tipText: string;
  commission: number;
}

export const EMPTY_FINISH: FinishForm = {
  appointment: null,
  userId: "",
  services: [],
  total: 0,
  totalText: "0",
  paymentMethod: "pix",
  notes: "",
  tip: 0,
  tipText: "",
  commission: 0,
};

/** The overrides text of a professional of the agenda; none for an id not among them. */
export function overridesOf(professionals: readonly User[], userId: string): string | null {
  return professionals.find((p) => p.id === userId)?.service_commissions ?? null;
}

/** The form set afresh from a pending appointment: its one service, its total at the catalogue price. */
export function finishFormFor(
  appointment: Appointment,
  professionals: readonly User[],
  catalogue: readonly Service[],
): FinishForm {
  const services = [appointment.service_name];
  const split = computeCommissionSplit(services, catalogue, overridesOf(professionals, appointment.user_id), null);
  return {
    appointment,
    userId: appointment.user_id,
    services,
    total: split.total,
    totalText: String(split.total),
    paymentMethod: "pix",
    notes: appointment.notes ?? "",
    tip: 0,
    tipText: "",
    commission: split.commission,
  };
}

export const NEGATIVE_TOTAL_TEXT = "O preço total não pode ser negativo.";
export const NEGATIVE_TIP_TEXT = "A gorjeta não pode ser negativa.";

/** The refusal of the form's amounts (a total and a tip of at least 0), or null when they may be sent. */
export function checkFinishAmounts(form: FinishForm): string | null {
  if (acceptedAmount(form.totalText, "zeroOrMore") === null) return NEGATIVE_TOTAL_TEXT;
  if (acceptedAmount(form.tipText, "zeroOrMore") === null) return NEGATIVE_TIP_TEXT;
  return null;
}

/** The commission again after services, professional or total changed; the total stays as it is. */
export function resplit(form: FinishForm, professionals: readonly User[], catalogue: readonly Service[]): FinishForm {
  const split = computeCommissionSplit(form.services, catalogue, overridesOf(professionals, form.userId), form.total);
  return { ...form, commission: split.commission };
}

/** Adds a service name at the end, or removes it when it is selected. */
export function toggleService(services: readonly string[], name: string): string[] {
  return services.includes(name) ? services.filter((s) => s !== name) : [...services, name];
}

/**
 * The arguments of `create_visit` for the form. The appointment's id goes with them: the host records
 * the visit and completes the appointment in one transaction, and refuses an appointment already
 * completed, so a retry after any failure or a reload never records a second sale.
 */
export function visitArgs(form: FinishForm, appointment: Appointment, professionals: readonly User[], catalogue: readonly Service[]) {
  const notes = form.notes.trim();
  return {
    clientId: appointment.client_id,
    userId: form.userId,
    services: form.services,
    totalAmount: form.total,
    paymentMethod: form.paymentMethod,
    notes: notes === "" ? null : notes,
    tipAmount: form.tip,
    commissionAmount: form.commission,
    servicesDetailed: buildServiceDetailList(form.services, catalogue, overridesOf(professionals, form.userId)),
    appointmentId: appointment.id,
  };
}
