// Small controls the tools sections share: a row of choices, a labelled slider, a colour field,
// and a section body that is kept while its spread has not changed.
import { h } from "../dom.js";

// A row of buttons of which one is on; `pick(value)` runs when another is clicked.
export function choices(name, options, value, pick, { disabled = "" } = {}) {
  return h(
    "div.choices",
    { role: "group", "data-name": name },
    options.map((o) =>
      h(
        "button.choice",
        {
          type: "button",
          "data-value": o.value,
          "aria-pressed": String(o.value === value),
          title: disabled || o.tip || "",
          disabled: !!disabled,
          onclick: () => o.value !== value && pick(o.value),
        },
        o.label,
      ),
    ),
  );
}

// A slider that sends its value when let go, showing it as it moves.
export function slider(label, name, value, { min, max, step, shown = (v) => String(v), tip = "" }, send) {
  const out = h("output.value", {}, shown(value));
  const input = h("input", {
    type: "range",
    name,
    min,
    max,
    step,
    value,
    title: tip,
    oninput: () => (out.textContent = shown(Number(input.value))),
    onchange: () => send(Number(input.value)),
  });
  return h("label.tool-row", {}, h("span.tool-label", {}, label), input, out);
}

// A colour field sending on close of the picker, not while the picker is dragged about.
export function colourField(name, value, send, tip = "") {
  const input = h("input.colour", { type: "color", name, value, title: tip, onchange: () => send(input.value.toUpperCase()) });
  return input;
}

// A section's body, drawn again only when what it shows has changed (so typing in it is not
// cut off by the rest of the editor moving), keeping the focus within it when it is drawn again.
export function keptBody(tag, fill) {
  // Made on the first draw: the module is loaded before there is a page.
  let el = null;
  let key = [];
  let state = null;
  const refill = () => {
    const focused = el.contains(document.activeElement) ? document.activeElement.dataset.focus : null;
    fill(el, state);
    if (focused) queueMicrotask(() => el.querySelector(`[data-focus="${focused}"]`)?.focus());
  };
  return {
    draw(s, deps) {
      el ??= h(tag);
      state = s;
      if (deps.length !== key.length || deps.some((d, i) => d !== key[i])) {
        key = deps;
        refill();
      }
      const focused = el.contains(document.activeElement) ? document.activeElement : null;
      if (focused) queueMicrotask(() => el.contains(focused) && document.activeElement !== focused && focused.focus());
      return el;
    },
    // Drawn again from the last state, when something fetched has arrived.
    refill: () => state && refill(),
  };
}

// A tools section for the spread shown, drawn again when the album, the spread shown or the
// editor changes; nothing when no spread is shown.
export function spreadSection(id, title, tag, fill) {
  const body = keptBody(tag, fill);
  return {
    id,
    title,
    refill: body.refill,
    draw: (s, ctx) => (s.album?.spreads?.[s.current] ? body.draw({ ...s, ctx }, [s.album, s.current, ctx]) : null),
  };
}
