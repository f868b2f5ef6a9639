import { describe, expect, it } from "vitest";
import { checkServiceForm, EMPTY_SERVICE_FORM, formatRate, formFromService, type ServiceForm } from "./serviceForm";

const REQUIRED = "Nome, preço, comissão e duração são obrigatórios.";
const PRICE = "O preço deve ser um valor numérico válido maior ou igual a zero.";
const RATE = "A comissão padrão deve ser entre 0% e 100%.";
const MINIMUM = "A duração deve ser de pelo menos 15 minutos.";
const MULTIPLE = "A duração deve ser múltipla de 15 minutos (ex: 15, 30, 45, 60...).";

const valid: ServiceForm = { name: "Barba Completa", price: "35", commission: "50", duration: "30" };

describe("checkServiceForm", () => {
  it.each<[string, Partial<ServiceForm>, string]>([
    ["an empty name", { name: "" }, REQUIRED],
    ["a name of blanks only", { name: "  \t " }, REQUIRED],
    ["an empty price", { price: "" }, REQUIRED],
    ["an empty rate", { commission: "" }, REQUIRED],
    ["an empty duration", { duration: "" }, REQUIRED],
    ["a negative price", { price: "-1" }, PRICE],
    ["a price that is no number", { price: "abc" }, PRICE],
    ["a rate above 100", { commission: "100.5" }, RATE],
    ["a negative rate", { commission: "-1" }, RATE],
    ["a rate that is no number", { commission: "x" }, RATE],
    ["a duration of 10", { duration: "10" }, MINIMUM],
    ["a duration that is no number", { duration: "meia hora" }, MINIMUM],
    ["a duration of 20", { duration: "20" }, MULTIPLE],
    // Earlier checks win: a blank name with a bad price reports the name.
    ["a blank name and a bad price", { name: " ", price: "-5" }, REQUIRED],
    ["a bad price and a bad rate", { price: "-5", commission: "200" }, PRICE],
  ])("stops %s", (_, change, message) => {
    expect(checkServiceForm({ ...valid, ...change })).toEqual({ ok: false, message });
  });

  it.each<[string, Partial<ServiceForm>, { price: number; commissionRate: number; duration: number }]>([
    ["a duration of 15", { duration: "15" }, { price: 35, commissionRate: 50, duration: 15 }],
    ["a rate of 0", { commission: "0" }, { price: 35, commissionRate: 0, duration: 30 }],
    ["a rate of 100", { commission: "100" }, { price: 35, commissionRate: 100, duration: 30 }],
    ["a free service", { price: "0" }, { price: 0, commissionRate: 50, duration: 30 }],
    ["numbers read from the start of the text", { price: "35.5abc", commission: "12.5", duration: "45.9" }, { price: 35.5, commissionRate: 12.5, duration: 45 }],
  ])("passes %s with the numbers read", (_, change, values) => {
    expect(checkServiceForm({ ...valid, ...change })).toEqual({ ok: true, values });
  });

  it("leaves the name alone: blanks at the ends are not its business", () => {
    expect(checkServiceForm({ ...valid, name: "  Corte " }).ok).toBe(true);
  });
});

describe("service texts", () => {
  it("fills the form with the numbers written plainly", () => {
    expect(formFromService({ id: "s1", name: " Corte ", price: 50, commission_rate: 40, duration: 45 })).toEqual({
      name: " Corte ",
      price: "50",
      commission: "40",
      duration: "45",
    });
    expect(formFromService({ id: "s2", name: "Barba", price: 35.5, commission_rate: 12.5, duration: 15 }).price).toBe("35.5");
  });

  it("shows a rate as typed", () => {
    expect(formatRate(12.5)).toBe("12.5%");
    expect(formatRate(50)).toBe("50%");
  });

  it("starts a new service at 50 % and 30 minutes", () => {
    expect(EMPTY_SERVICE_FORM).toEqual({ name: "", price: "", commission: "50", duration: "30" });
  });
});
