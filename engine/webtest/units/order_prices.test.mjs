import { test } from "node:test";
import assert from "node:assert/strict";
import { designPrice, priceLine } from "../../../web/js/parts/order_prices.js";

const list = { open: true, designPerSpread: 12, designMinimum: 150 };

test("a design order costs the larger of its spreads and the least order", () => {
  const cases = [
    [list, 0, 150],
    [list, 10, 150], // 120 is below the least order
    [list, 13, 156],
    [list, "20", 240],
    [list, 12.6, 156], // whole spreads
    [list, -4, 150],
    [{ open: true, designPerSpread: 9.5 }, 3, 28.5],
    [{ open: true, designMinimum: 80 }, 30, 80],
    [{ open: true }, 10, null],
    [{ open: false, designPerSpread: 12, designMinimum: 150 }, 10, null],
    [null, 10, null],
  ];
  for (const [prices, spreads, want] of cases) assert.equal(designPrice(prices, spreads), want, JSON.stringify([prices, spreads]));
});

test("the price line says when orders are closed", () => {
  const cases = [
    [list, 13, "13 spreads: 156"],
    [list, 0, "From 150"],
    [{ open: true, designPerSpread: 9.5 }, 3, "3 spreads: 28.50"],
    [{ open: false }, 3, "Our design studio isn't taking orders right now."],
    [undefined, 3, "Our design studio isn't taking orders right now."],
  ];
  for (const [prices, spreads, want] of cases) assert.equal(priceLine(prices, spreads), want);
});
