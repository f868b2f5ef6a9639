import { afterEach, describe, expect, it, vi } from "vitest";
import type { Service } from "../../common/api";
import { buildServiceDetailList, computeCommissionSplit } from "./commissionSplit";

const service = (id: string, name: string, price: number, commission_rate: number): Service => ({
  id,
  name,
  price,
  commission_rate,
  duration: 30,
});

const CORTE = service("c1", "Corte", 50, 50);
const BARBA = service("b1", "Barba", 35, 40);
const CATALOGUE = [CORTE, BARBA, service("s1", "Corte Premium", 50, 50), service("c2", "Corte", 80, 10)];

afterEach(() => vi.restoreAllMocks());

describe("computeCommissionSplit", () => {
  it.each([
    {
      case: "one service, no typed total: the total is the gross",
      names: ["Corte"],
      overrides: null,
      typed: null,
      total: 50,
      commission: 25,
    },
    {
      case: "a second service keeps the typed total and scales the commission (39 x 50 / 85)",
      names: ["Corte", "Barba"],
      overrides: null,
      typed: 50,
      total: 50,
      commission: 39 * (50 / 85),
    },
    {
      case: "typing the new total scales to it",
      names: ["Corte", "Barba"],
      overrides: null,
      typed: 80,
      total: 80,
      commission: 39 * (80 / 85),
    },
    {
      case: "a typed total of 0 keeps the full commission",
      names: ["Corte", "Barba"],
      overrides: null,
      typed: 0,
      total: 0,
      commission: 39,
    },
    {
      case: "an override of 0 counts",
      names: ["Corte"],
      overrides: '{"c1":0}',
      typed: null,
      total: 50,
      commission: 0,
    },
    {
      case: "an override replaces the catalogue rate of its service only",
      names: ["Corte", "Barba"],
      overrides: '{"b1":12.5}',
      typed: null,
      total: 85,
      commission: 25 + 35 * (12.5 / 100),
    },
    {
      case: "an override of another service id changes nothing",
      names: ["Corte"],
      overrides: '{"zz":90}',
      typed: null,
      total: 50,
      commission: 25,
    },
    {
      case: "the first exact name match wins; other case or blanks match nothing",
      names: ["Corte", "corte", "Corte "],
      overrides: null,
      typed: null,
      total: 50,
      commission: 25,
    },
    {
      case: "a name not in the catalogue adds nothing",
      names: ["Luzes"],
      overrides: null,
      typed: 30,
      total: 30,
      commission: 0,
    },
    {
      case: "no service: nothing",
      names: [],
      overrides: "",
      typed: null,
      total: 0,
      commission: 0,
    },
  ])("$case", ({ names, overrides, typed, total, commission }) => {
    const split = computeCommissionSplit(names, CATALOGUE, overrides, typed);
    expect(split.total).toBe(total);
    expect(split.commission).toBe(commission);
  });

  it("keeps doubles: the example's figures only round on display", () => {
    const split = computeCommissionSplit(["Corte", "Barba"], CATALOGUE, null, 50);
    expect(split.commission).toBeCloseTo(22.941176470588236, 15);
    expect(split.commission.toFixed(2)).toBe("22.94");
    expect((split.total - split.commission).toFixed(2)).toBe("27.06");
  });

  it.each(["{not json", "null", "[1]"])("overrides %j: catalogue rates and the console text", (text) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(computeCommissionSplit(["Corte", "Barba"], CATALOGUE, text, null)).toEqual({ total: 85, commission: 39 });
    expect(log).toHaveBeenCalledWith("Error parsing service_commissions JSON", expect.anything());
  });
});

describe("buildServiceDetailList", () => {
  it("writes Corte Premium at 50/50 exactly", () => {
    expect(buildServiceDetailList(["Corte Premium"], CATALOGUE, null)).toBe(
      '[{"id":"s1","name":"Corte Premium","price":50,"commission_rate":50,"commission_paid":25}]',
    );
  });

  it("keeps selection order, uses overrides, and does not scale", () => {
    expect(buildServiceDetailList(["Barba", "Corte"], CATALOGUE, '{"b1":12.5,"c1":0}')).toBe(
      '[{"id":"b1","name":"Barba","price":35,"commission_rate":12.5,"commission_paid":4.375},' +
        '{"id":"c1","name":"Corte","price":50,"commission_rate":0,"commission_paid":0}]',
    );
  });

  it("a missing name gives id \"\", price 0, rate 50, paid 0", () => {
    expect(buildServiceDetailList(['Luzes "Platinadas"'], CATALOGUE, null)).toBe(
      '[{"id":"","name":"Luzes \\"Platinadas\\"","price":0,"commission_rate":50,"commission_paid":0}]',
    );
  });

  it("writes the shortest form of fractional results and accents unescaped", () => {
    const odd = [service("x", "Hidratação", 33.3, 33.3)];
    expect(buildServiceDetailList(["Hidratação"], odd, null)).toBe(
      `[{"id":"x","name":"Hidratação","price":33.3,"commission_rate":33.3,"commission_paid":${33.3 * (33.3 / 100)}}]`,
    );
  });

  it("an invalid overrides text goes to the console as the bare error", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(buildServiceDetailList(["Corte"], CATALOGUE, "{bad")).toContain('"commission_rate":50');
    expect(log).toHaveBeenCalledTimes(1);
    expect(log.mock.calls[0]).toHaveLength(1);
    expect(log.mock.calls[0][0]).toBeInstanceOf(SyntaxError);
  });
});
