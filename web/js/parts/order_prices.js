// What a design order costs, from the online studio's price list: the larger of the spreads times
// the price of one designed spread and the smallest price of a design order.

// The price of a design order of that many spreads; null when the list gives no price.
export function designPrice(prices, spreads) {
  if (!prices || prices.open !== true) return null;
  const per = Number(prices.designPerSpread);
  const least = Number(prices.designMinimum);
  if (!Number.isFinite(per) && !Number.isFinite(least)) return null;
  const n = Math.max(0, Math.round(Number(spreads) || 0));
  return Math.max(Number.isFinite(per) ? n * per : 0, Number.isFinite(least) ? least : 0);
}

// The line under the order's fields.
export function priceLine(prices, spreads) {
  if (!prices || prices.open !== true) return "Our design studio isn't taking orders right now.";
  const price = designPrice(prices, spreads);
  if (price === null) return "";
  const n = Math.max(0, Math.round(Number(spreads) || 0));
  const amount = Number.isInteger(price) ? String(price) : price.toFixed(2);
  return n > 0 ? `${n} spreads: ${amount}` : `From ${amount}`;
}
