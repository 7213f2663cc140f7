// The library's small dialogs: rename, resized copy, client link and a design order. Each one
// calls its action and stays open with the action's error, so that nothing typed is lost.
import { h, say } from "../dom.js";
import { sizes as albumSizes } from "./new_album_dialog.js";
import { pageOf } from "./new_album.js";
import { priceLine } from "./order_prices.js";

// A dialog of fields with Cancel and one action. `act` gets the form's values; when it throws,
// its message shows in the dialog and the dialog stays.
function formDialog({ title, className = "", lead, fields, label, act }) {
  const problem = h("p.problem", { role: "alert" });
  const submit = h("button.primary", { type: "submit" }, label);
  const close = () => {
    back.remove();
    document.removeEventListener("keydown", onKey, true);
  };
  const onKey = (e) => {
    if (e.key === "Escape") {
      e.stopPropagation();
      close();
    }
  };
  const form = h(
    `form.dialog${className ? `.${className}` : ""}`,
    {
      role: "dialog",
      "aria-label": title,
      onsubmit: async (e) => {
        e.preventDefault();
        submit.disabled = true;
        problem.textContent = "";
        try {
          await act(Object.fromEntries(new FormData(form)));
          close();
        } catch (err) {
          problem.textContent = err.message;
          submit.disabled = false;
        }
      },
    },
    h("h2", {}, title),
    lead ? h("p.lead", {}, lead) : null,
    fields,
    problem,
    h("div.actions", {}, h("button.quiet", { type: "button", onclick: close }, "Cancel"), submit),
  );
  const back = h("div.dialog-back", {}, form);
  document.addEventListener("keydown", onKey, true);
  document.body.append(back);
  form.querySelector("input, select, textarea")?.focus();
  form.querySelector("input")?.select?.();
  return { close };
}

const field = (label, control) => h("label.field", {}, h("span", {}, label), control);

export function renameDialog(album, rename) {
  formDialog({
    title: "Rename album",
    fields: [
      field("Album name", h("input", { name: "name", value: album.name ?? "", required: true, maxLength: 200, autocomplete: "off" })),
      field("Client", h("input", { name: "client", value: album.client ?? "", maxLength: 200, autocomplete: "off", placeholder: "The client's name" })),
    ],
    label: "Rename",
    act: async ({ name, client }) => {
      if (!name.trim()) throw new Error("Give the album a name.");
      await rename(name.trim(), client.trim());
    },
  });
}

export function resizeDialog(album, copy) {
  // The album's own size is no copy; it may be written "12×12" or "12x12".
  const own = pageOf(album.sizeName);
  const sizes = albumSizes.filter((s) => !own || pageOf(s)?.width !== own.width || pageOf(s)?.height !== own.height);
  formDialog({
    title: "Copy at another size",
    lead: `A new album is made from “${album.name}” at the size you choose; spreads whose page shape changes are laid out again. “${album.name}” itself stays as it is.`,
    fields: [field("Book size", h("select", { name: "sizeName" }, sizes.map((s) => h("option", { value: s }, s))))],
    label: "Make the copy",
    act: ({ sizeName }) => copy(sizeName),
  });
}

export async function clientLinkDialog(album, fetchLink) {
  let link;
  try {
    link = await fetchLink();
  } catch (err) {
    say(err.message);
    return;
  }
  const url = String(link?.clientLink ?? "");
  const name = link?.albumName || album.name;
  const round = Number(link?.version) || 0;
  const copy = async (input) => {
    try {
      await navigator.clipboard.writeText(url);
    } catch {
      // Without clipboard access the selected text can still be copied by hand.
      input.select();
      document.execCommand?.("copy");
    }
    say("The client link is copied.");
  };
  const input = url ? h("input.link-text", { name: "link", value: url, readOnly: true, "aria-label": "Client link", onfocus: (e) => e.target.select() }) : null;
  formDialog({
    title: "Client link",
    className: "client-link",
    lead: url
      ? `Your client sees “${name}” at this address${round ? ` (proof round ${round})` : ""}.`
      : `“${name}” has no client link yet. Send your client a proof from the album; its link then shows here.`,
    fields: url ? h("div.link-line", {}, input) : [],
    label: url ? "Copy link" : "Done",
    act: async () => {
      if (url) await copy(input);
    },
  });
}

export function orderDialog(album, order, pricesOf = async () => null) {
  const price = h("p.price", { "aria-live": "polite" });
  const spreadsInput = h("input", { name: "spreads", type: "number", min: 0, max: 200, value: album.spreads || "", placeholder: "As our designers see fit" });
  let prices = null;
  const showPrice = () => (price.textContent = prices ? priceLine(prices, spreadsInput.value) : "");
  spreadsInput.addEventListener("input", showPrice);
  // The price list is the online studio's; without it the order still goes and the route says why not.
  Promise.resolve()
    .then(pricesOf)
    .then((p) => ((prices = p ?? { open: false }), showPrice()))
    .catch(() => ((prices = { open: false }), showPrice()));
  formDialog({
    title: "Have our designers design it",
    className: "order",
    lead: `The photos of “${album.name}” are sent to our design studio. Their design comes back to this shelf, and you open it from the album's menu.`,
    fields: [
      field("Spreads", spreadsInput),
      field("Notes for the designers", h("textarea", { name: "notes", rows: 4, maxLength: 2000, placeholder: "Favourite photos, people who must be in, colours…" })),
      price,
    ],
    label: "Send the order",
    act: ({ spreads, notes }) => order({ spreads: Math.max(0, Math.min(200, Math.round(Number(spreads) || 0))), notes: notes.trim() }),
  });
}
