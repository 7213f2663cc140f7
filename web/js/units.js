// Lengths as the photographer reads them: centimetres with one decimal, or inches with two.

export function lengthText(inches, units) {
  return units === "in" ? inches.toFixed(2) : (inches * 2.54).toFixed(1);
}

// A length typed in the chosen units, as inches within 0..most, kept to 0.001 in.
export function lengthIn(value, units, most) {
  const n = Number(value);
  if (!Number.isFinite(n)) return null;
  const inches = units === "in" ? n : n / 2.54;
  return Math.round(Math.min(most, Math.max(0, inches)) * 1000) / 1000;
}
