// A small helper to build elements: h("div.card", {onclick}, child, …).
export function h(tag, props = {}, ...children) {
  const [name, ...classes] = tag.split(".");
  const el = document.createElement(name || "div");
  if (classes.length) el.className = classes.join(" ");
  for (const [k, v] of Object.entries(props || {})) {
    if (v === undefined || v === null || v === false) continue;
    if (k.startsWith("on") && typeof v === "function") el.addEventListener(k.slice(2), v);
    else if (k === "style" && typeof v === "object") Object.assign(el.style, v);
    else if (k in el && k !== "list") el[k] = v;
    else el.setAttribute(k, v === true ? "" : v);
  }
  for (const c of children.flat()) {
    if (c === null || c === undefined || c === false) continue;
    el.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
  return el;
}

// The element's children become those given; a place given nothing (null, undefined or false)
// is left out, as h leaves it out, rather than becoming the words "null" or "undefined".
export function put(el, ...kids) {
  el.replaceChildren(...kids.flat().filter((k) => k !== null && k !== undefined && k !== false));
}

// Keeps a header on one line inside its width: the items marked with data-gives-way (a number,
// the lowest goes first) leave whole, one after another, until the rest fits and the item that
// `roomy` names, when it has to shorten, still has `least` pixels. Gives the fitting to run again
// after the header's items change, and a stop.
export function keepOnOneLine(header, roomy = "", least = 0) {
  const cramped = () => {
    if (header.scrollWidth > header.clientWidth) return true;
    const el = roomy ? header.querySelector(`:scope > ${roomy}`) : null;
    return !!el && el.scrollWidth > el.clientWidth && el.clientWidth < least;
  };
  const fit = () => {
    const giving = [...header.querySelectorAll(":scope > [data-gives-way]")].sort((a, b) => a.dataset.givesWay - b.dataset.givesWay);
    for (const el of giving) el.hidden = false;
    for (const el of giving) {
      if (!cramped()) break;
      el.hidden = true;
    }
  };
  const resized = new ResizeObserver(fit);
  resized.observe(header);
  return { fit, stop: () => resized.disconnect() };
}

let statusTimer = 0;
// A short message in the status line.
export function say(text) {
  const line = document.getElementById("status");
  if (!line) return;
  line.textContent = text;
  line.classList.add("shown");
  clearTimeout(statusTimer);
  statusTimer = setTimeout(() => line.classList.remove("shown"), 4000);
}

// Escape closes the dialog whose backdrop is `back` as its Cancel does, wherever the focus is; a
// dialog opened over it (a question) answers its own Escape, and nothing behind the dialog hears
// the key. Gives the stop, for a dialog closed another way.
export function escapeCloses(back, cancel) {
  const onKey = (e) => {
    if (e.key !== "Escape" || !back.isConnected) return;
    const open = document.querySelectorAll(".dialog-back, .proof-dialog");
    if (open[open.length - 1] !== back) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    cancel();
  };
  window.addEventListener("keydown", onKey, true);
  return () => window.removeEventListener("keydown", onKey, true);
}

// A dialog with a title, a message and actions; resolves with the chosen action's value (null
// for Cancel or Escape).
export function ask({ title, message, actions }) {
  return new Promise((resolve) => {
    const close = (value) => {
      stop();
      back.remove();
      resolve(value);
    };
    const back = h(
      "div.dialog-back",
      {},
      h(
        "div.dialog",
        { role: "dialog", "aria-label": title },
        h("h2", {}, title),
        h("p", {}, message),
        h(
          "div.actions",
          {},
          h("button.quiet", { onclick: () => close(null) }, "Cancel"),
          actions.map((a) => h("button.primary", { onclick: () => close(a.value) }, a.label)),
        ),
      ),
    );
    const stop = escapeCloses(back, () => close(null));
    document.body.append(back);
    back.querySelector("button.primary")?.focus();
  });
}
